/*
 * Compares the build stamp a component carries with the world's current one to decide whether its
 * arrival or removal makes the mesh outdated.
 */
#include "platform/navigation/NavMeshSource.h"

#include "platform/navigation/NavMeshWorld.h"
#include "platform/scene/SceneObject.h"

namespace eng {

NavMeshWorld& NavMeshSource::world() const { return runtime().module<NavMeshWorld>(); }

void NavMeshSource::awake() {
  NavMeshWorld& w = world();
  if (builtInto != w.buildStamp() || builtInto == 0) w.markDirty();
}

void NavMeshSource::onDestroy() {
  NavMeshWorld* w = runtime().findModule<NavMeshWorld>();
  // A source that no build has read, or only an older one, leaves the mesh as it is.
  if (w && builtInto != 0 && builtInto == w->buildStamp()) w->markDirty();
}

}  // namespace eng

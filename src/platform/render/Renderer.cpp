/*
 * Describes the renderer's fields to reflection, checks triangle meshes, and decides which
 * material draws. The shared material is built on first request from the fields, and material()
 * copies it into own_, which from then on takes precedence in drawnMaterial().
 */
#include "platform/render/Renderer.h"

#include "platform/core/Log.h"
#include "platform/scene/MeshChecks.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/WorldLimits.h"

namespace eng {

ENG_COMPONENT(Renderer) {
  t.field("mesh", &Renderer::mesh, "box, sphere, capsule, cylinder, plane or triangles")
      .field("vertices", &Renderer::vertices, "triangles mesh: object-space corners [m]")
      .range(-kMaxWorldExtent, kMaxWorldExtent)
      .field("triangles", &Renderer::triangles, "triangles mesh: three vertex indices per triangle")
      .range(0, kMaxListLength - 1)
      .field("shader", &Renderer::shader, "shader name of the shared material; empty: no material")
      .field("color", &Renderer::color, "the shared material's _Color")
      .field("texture", &Renderer::texture, "texture asset name of the shared material; empty: plain colour")
      .field("mainTextureScale", &Renderer::mainTextureScale, "texture repeats per metre (x, y; z unused)")
      .field("visible", &Renderer::visible, "shown")
      .field("shadowCasting", &Renderer::shadowCasting, "off, on or shadowsOnly")
      .field("receiveShadows", &Renderer::receiveShadows)
      .check([](const Renderer& r, FieldChecks& out) {
        if (r.mesh == MeshKind::Triangles) checkTriangleList(r.triangles, r.vertices.size(), "triangles", true, out);
      });
}

void Renderer::awake() {
  if (!meshValid())
    log::error(
        "Renderer on \"{}\": the triangle mesh has {} indices for {} vertices (need whole triangles of "
        "indices below the vertex count); it is not drawn",
        object().name(), triangles.size(), vertices.size());
}

bool Renderer::meshValid() const {
  // Primitives have no index list to check. For triangles, 4 vertices allow indices 0 to 3, and 6
  // indices pass where 7 fail.
  if (mesh != MeshKind::Triangles) return true;
  if (triangles.empty() || triangles.size() % 3 != 0) return false;
  for (int i : triangles)
    if (i < 0 || size_t(i) >= vertices.size()) return false;
  return true;
}

Material* Renderer::sharedMaterial() {
  if (!sharedBuilt_) {
    // Set even when the shader is empty, so the null result is kept too. Later changes to the
    // fields do not reach a material already built.
    sharedBuilt_ = true;
    if (shader.isSet()) {
      shared_ = std::make_shared<Material>(shader);
      shared_->name = object().name();
      shared_->setColor(color);
      shared_->mainTextureScale = {mainTextureScale.x, mainTextureScale.y};
      shared_->mainTexture = texture;
    }
  }
  return shared_.get();
}

void Renderer::setSharedMaterial(std::shared_ptr<Material> m) {
  // Marks the shared material as settled, so sharedMaterial() does not build one from the fields
  // over the given one, even if that is null.
  sharedBuilt_ = true;
  shared_ = std::move(m);
  // The own copy came from the old material; dropping it lets the new one draw and be copied.
  own_.reset();
}

Material* Renderer::material() {
  if (own_) return own_.get();
  Material* s = sharedMaterial();
  if (!s) return nullptr;
  // Copies the property values as they are now; later edits to the shared material do not show
  // here.
  own_ = std::make_shared<Material>(*s);
  own_->name = s->name + " (Instance)";
  ++copies_;
  // From now on this renderer draws its own copy.
  return own_.get();
}

const Material* Renderer::drawnMaterial() { return own_ ? own_.get() : sharedMaterial(); }

}  // namespace eng

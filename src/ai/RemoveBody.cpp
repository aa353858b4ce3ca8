#include "ai/RemoveBody.h"

#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"

namespace game {

ENG_COMPONENT(RemoveBody) {
  t.field("removeBody", &RemoveBody::removeBody)
      .field("bodyStayTime", &RemoveBody::bodyStayTime, "[s] after death")
      .field("ignoreNpcCollisions", &RemoveBody::ignoreNpcCollisions)
      .field("diedOnNavLink", &RemoveBody::diedOnNavLink);
}

void RemoveBody::onEnable() {
  if (removeBody) runtime().destroy(&object(), bodyStayTime);
}

}  // namespace game

#pragma once
// A camera: what the renderer draws from and what game code aims with. The
// main camera is the first active, enabled camera on an object tagged
// "MainCamera".
#include "platform/math/Vec3.h"
#include "platform/scene/SceneComponent.h"

namespace eng {

class Camera : public SceneComponent {
 public:
  float fieldOfView = 60;    // vertical [deg, 1..179]
  float nearClipPlane = 0.3f;  // [m, > 0]
  float farClipPlane = 1000;   // [m, > near]
  float depth = 0;             // draw order; higher draws later
  // What rides on the camera (its child objects: the first-person weapon
  // and its lights) is drawn only while this is on. A cinematic view that
  // takes the camera over (CameraBrain) turns it off, so the player's gun
  // does not float in front of a placed shot; the player's body and HUD
  // read it too, as the sign that the view is not the player's own.
  bool drawAttached = true;

  // Whether this camera's view shows `o`: everything but what rides on the
  // camera while drawAttached is off.
  bool shows(const SceneObject& o) const;

  // The first active, enabled camera on an object tagged "MainCamera", or
  // null.
  static Camera* main(const Runtime& runtime);
  // World direction through a viewport point (0..1, 0..1, origin bottom
  // left) for an aspect ratio width / height.
  Vec3 viewportDirection(float vx, float vy, float aspect) const;
};

}  // namespace eng

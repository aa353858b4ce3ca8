#pragma once
// Moves the player (teleports) and lends the main camera to a cinematic
// view and gives it back. Every move, hand-back and end of a view cancels
// what the player was doing with the weapon, so nothing fires or finishes
// a pull across the cut. Each switch of the view, on or off, sets the time
// scale back to 1.
#include "platform/math/Vec3.h"
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"

namespace eng {
class SceneObject;
}

namespace game {

class MovePlayerAndCamera : public eng::SceneComponent {
 public:
  eng::Ref<eng::SceneObject> playerDestination;   // where MovePlayer puts the player (its yaw too)
  eng::Ref<eng::SceneObject> cinematicCamera;     // the view the main camera is lent to
  bool disablePlayerInput = true;                 // controls off while the view is lent

  bool cinematicActive = false;

  void MovePlayer();
  void StartCinematicView();
  void EndCinematicView();
  // Stops the weapon's work and resets the body's weapon state.
  void CancelPlayerActions();

  void lateUpdate() override;

 private:
  void switchedView();
};

}  // namespace game

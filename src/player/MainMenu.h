#pragma once
// The pause menu as far as the player drives it: enabled while open, it
// closes itself a frame after Resume and restores the stored time scale.
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"
#include "platform/scene/SceneEvent.h"

namespace eng {
class SceneObject;
}

namespace game {

class FPSPlayer;

class MainMenu : public eng::SceneComponent {
 public:
  bool useMainMenu = true;          // the pause control opens this menu
  bool useCustomMainMenu = false;   // show MainMenuObj instead of the drawn menu
  eng::Ref<eng::SceneObject> MainMenuObj;
  int SceneMenu = 0;                // title scene number
  eng::SceneEvent OnRestartOnMenu;

  bool resumePress = false;
  eng::Ref<FPSPlayer> FPSPlayerComponent;

  void ResumeCustomMenu();
  void RestartCustomMenu();
  void GoToMenu();
  void OnRestartOrMenu();

  void start() override;
  void update() override;
};

}  // namespace game

#pragma once
// The pause menu beside the player. The pause control enables it (and
// freezes game time); while enabled it draws itself in every GUI pass:
// a background box, a title box and four stacked buttons, Resume, Restart,
// Menu and Exit, laid out from the screen size or fixed pixels, with
// localized labels. A scene may give a panel of its own instead
// (useCustomMainMenu); the panel's buttons call the public operations.
// On the level's first frame it also picks the group of NPCs of the
// stored game type ("Game Type").
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/math/Color4.h"
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"
#include "platform/scene/SceneEvent.h"
#include "platform/ui/Font.h"
#include "platform/ui/Gui.h"

namespace eng {
class SceneObject;
class AudioSource;
}

namespace game {

class FPSPlayer;

class MainMenu : public eng::SceneComponent {
 public:
  // ---- settings (scene) -------------------------------------------------
  bool useMainMenu = true;          // the pause control opens this menu
  bool useCustomMainMenu = false;   // show MainMenuObj instead of the drawn menu
  eng::Ref<eng::SceneObject> MainMenuObj;
  bool scaleWithScreenSize = false; // sizes from the screen, else the fixed pixels below
  std::vector<eng::Ref<eng::SceneObject>> NpcGroups;  // one group of NPCs per game type
  eng::FontRef font;                // unset: the default face
  eng::Color4 GuiTint = eng::Color4::white();
  eng::Color4 btnTextColor = eng::Color4::white();  // normal and pressed labels
  float fontSizeScaled = 0.025f;       // button font [share of the screen width]
  float titleFontSizeScaled = 0;       // title font [share of the screen width]
  int fontSize = 14;                   // fixed button font [px]
  int titleFontSize = 14;              // fixed title font [px]
  float menuPosV = 0.3f;               // first button's top [share of the screen height]
  float menuPosH = 0.5f;               // menu centre [share of the screen width]
  float buttonHeight = 0, buttonWidth = 0;  // fixed height and half-width [px]
  float buttonHeightScaled = 0.075f;   // [share of the screen height]
  float buttonWidthScaled = 0.31f;     // half-width [share of the screen width]
  float buttonSpacing = 10;            // gap between buttons [px]
  eng::ClipRef buttonClickFx;
  float buttonFxVol = 1;               // [0..1]
  int SceneMenu = 0;                   // scene number of the title scene
  eng::SceneEvent OnRestartOnMenu;     // fired on Restart and on Menu

  // ---- state --------------------------------------------------------------
  bool resumePress = false;
  eng::Ref<FPSPlayer> FPSPlayerComponent;
  // The layout of the last pass [px], y down.
  float buttonHeightAmt = 0, buttonWidthAmt = 0, buttonV = 0, buttonH = 0;
  int buttonFontSizeAmt = 0, titleFontSizeAmt = 0;

  // ---- scene operations ----------------------------------------------------------
  void ResumeCustomMenu();
  void RestartCustomMenu();
  void GoToMenu();
  void ExitGame();
  void OnRestartOrMenu();

  // One GUI pass of the drawn menu.
  void OnGUI(eng::Gui& gui);

  void start() override;
  void update() override;
  void onEnable() override;
  void onDisable() override;

 private:
  void PlayButtonFx(const eng::ClipRef& clip, float vol);
  void chooseNpcGroup();
  eng::Ref<eng::AudioSource> click_;
  eng::GuiStyle buttonStyle_, titleStyle_;
  bool stylesMade_ = false;
};

}  // namespace game

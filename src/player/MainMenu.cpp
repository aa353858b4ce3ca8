/*
 * Draws and runs the pause menu, and switches on the NPC group of the stored game type. Enabling
 * the component registers a drawer with the Gui and disabling it removes the drawer, so the
 * enabled state is what shows the menu. Resuming only raises resumePress; the next update restores
 * the player's time scale and closes the menu. Restart and Menu fire OnRestartOnMenu before the
 * call that may load a scene, because this object may not outlive the load.
 */
#include "player/MainMenu.h"

#include <cmath>

#include "audio/SoundtrackListInstance.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/device/Application.h"
#include "platform/localization/LocalizationService.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "player/CameraControl.h"
#include "player/FPSPlayer.h"

namespace game {

using namespace eng;

ENG_COMPONENT(MainMenu) {
  t.field("useMainMenu", &MainMenu::useMainMenu)
      .field("useCustomMainMenu", &MainMenu::useCustomMainMenu)
      .field("MainMenuObj", &MainMenu::MainMenuObj)
      .field("scaleWithScreenSize", &MainMenu::scaleWithScreenSize)
      .field("NpcGroups", &MainMenu::NpcGroups, "one group of NPCs per game type")
      .field("font", &MainMenu::font)
      .field("GuiTint", &MainMenu::GuiTint)
      .field("btnTextColor", &MainMenu::btnTextColor)
      .field("fontSizeScaled", &MainMenu::fontSizeScaled, "button font [share of the screen width]")
      .field("titleFontSizeScaled", &MainMenu::titleFontSizeScaled)
      .field("fontSize", &MainMenu::fontSize, "[px]")
      .field("titleFontSize", &MainMenu::titleFontSize, "[px]")
      .field("menuPosV", &MainMenu::menuPosV)
      .field("menuPosH", &MainMenu::menuPosH)
      .field("buttonHeight", &MainMenu::buttonHeight, "[px]")
      .field("buttonWidth", &MainMenu::buttonWidth, "half-width [px]")
      .field("buttonHeightScaled", &MainMenu::buttonHeightScaled)
      .field("buttonWidthScaled", &MainMenu::buttonWidthScaled)
      .field("buttonSpacing", &MainMenu::buttonSpacing, "[px]")
      .field("buttonClickFx", &MainMenu::buttonClickFx)
      .field("buttonFxVol", &MainMenu::buttonFxVol)
      .field("SceneMenu", &MainMenu::SceneMenu, "scene number of the title scene")
      .field("OnRestartOnMenu", &MainMenu::OnRestartOnMenu)
      .op("ResumeCustomMenu", &MainMenu::ResumeCustomMenu)
      .op("RestartCustomMenu", &MainMenu::RestartCustomMenu)
      .op("GoToMenu", &MainMenu::GoToMenu)
      .op("ExitGame", &MainMenu::ExitGame)
      .op("OnRestartOrMenu", &MainMenu::OnRestartOrMenu);
}

namespace {
// Without a localization service the key itself is shown, for example "pause.title".
std::string label(Runtime& rt, const char* key) {
  auto* s = rt.service<LocalizationService>();
  return s ? s->translate("UI", key) : std::string(key);
}
// Halves to the even neighbour, as the sizes were always rounded.
int roundEven(float v) { return int(std::nearbyint(v)); }
}  // namespace

void MainMenu::start() {
  // The player is looked up once, through the main camera's rig. The handle stays unset when a
  // link is missing, and its users test it.
  if (auto* cam = Camera::main(runtime()))
    if (auto* cc = cam->object().getComponent<CameraControl>(); cc && cc->playerObj)
      FPSPlayerComponent = cc->playerObj->getComponent<FPSPlayer>();
  auto* src = object().addComponent<AudioSource>();
  // A spatial blend of 0 plays the click without a position in the scene, so its loudness does not
  // depend on the camera's distance.
  src->spatialBlend = 0;
  src->volume = 1;
  src->playOnAwake = false;
  click_ = src;
  chooseNpcGroup();
  if (auto* panel = MainMenuObj.get()) panel->setActive(false);
  // Disabling comes last, once the click source and the NPC groups are set up.
  setEnabled(false);  // the pause control opens it
}

void MainMenu::chooseNpcGroup() {
  // With fewer than three groups, or one of the first three unset, the scene's own active states
  // are left alone.
  if (NpcGroups.size() < 3 || !NpcGroups[0] || !NpcGroups[1] || !NpcGroups[2]) return;
  int gameType = 0;
  if (auto* prefs = runtime().service<PrefsStore>()) gameType = prefs->getInt("Game Type", 0);
  // Entries after the first three may be unset: they are skipped. A
  // negative game type is as far out of the list as a too large one.
  for (auto& g : NpcGroups)
    if (auto* o = g.get()) o->setActive(false);
  // All groups are off by now, so an index outside the list leaves none active: game type 5 with
  // three groups shows no NPC group.
  if (gameType >= 0 && size_t(gameType) < NpcGroups.size())
    if (auto* o = NpcGroups[size_t(gameType)].get()) o->setActive(true);
}

void MainMenu::onEnable() {
  // The drawer captures this object, so onDisable() has to take it out again. The custom menu flag
  // is read in every pass and may change while the menu is enabled.
  Gui::of(runtime()).addDrawer(*this, [this](Gui& gui) {
    if (!useCustomMainMenu) OnGUI(gui);
  });
}

void MainMenu::onDisable() { Gui::of(runtime()).removeDrawer(*this); }

void MainMenu::update() {
  if (!resumePress) return;
  resumePress = false;
  if (auto* p = FPSPlayerComponent.get()) {
    // The scale comes from the player's menuTime rather than a fixed 1, so play can resume at a
    // speed other than normal.
    time().setTimeScale(p->menuTime);
    p->paused = false;
    p->menuDisplayed = false;
  }
  setEnabled(false);
}

void MainMenu::OnGUI(Gui& gui) {
  gui.color = GuiTint;
  // The skin's styles are copied once, on the first pass, since the skin is reached through the
  // Gui. Colours and font sizes are written again in every pass, so changes to those fields show
  // at once.
  if (!stylesMade_) {
    buttonStyle_ = gui.skin.button;
    titleStyle_ = gui.skin.box;
    stylesMade_ = true;
  }
  gui.skin.font = font ? font->name() : std::string();
  buttonStyle_.normalText = btnTextColor;
  buttonStyle_.activeText = btnTextColor;
  buttonStyle_.hoverText = Color4::white();
  titleStyle_.normalText = Color4::white();

  float sw = float(gui.screenWidth()), sh = float(gui.screenHeight());
  if (scaleWithScreenSize) {
    // Heights are shares of the screen height, but font sizes are shares of the width, as the
    // button width is.
    buttonHeightAmt = buttonHeightScaled * sh;
    buttonWidthAmt = buttonWidthScaled * sw;
    buttonFontSizeAmt = roundEven(fontSizeScaled * sw);
    titleFontSizeAmt = roundEven(titleFontSizeScaled * sw);
  } else {
    buttonHeightAmt = buttonHeight;
    buttonWidthAmt = buttonWidth;
    buttonFontSizeAmt = fontSize;
    titleFontSizeAmt = titleFontSize;
  }
  buttonStyle_.fontSize = buttonFontSizeAmt;
  titleStyle_.fontSize = titleFontSizeAmt;
  const float s = buttonSpacing, h = buttonHeightAmt, w = buttonWidthAmt;
  // The width w is half a button, so the background box is centred on menuPosH. On a 1000 by 1000
  // screen with the scaled defaults, w = 310 and s = 10: buttonH is 185, and the box runs from 175
  // to 825 around 500.
  buttonH = menuPosH * sw - w - 0.5f * s;
  buttonV = menuPosV * sh;

  Runtime& rt = runtime();
  // The box starts one row above the first button to make room for the title. In the same example
  // h = 75 and the box top is 300 - 75 - 10 = 215, with a height of 6 * 85 = 510.
  gui.box({buttonH - s, buttonV - h - s, 3 * s + 2 * w, 6 * (s + h)}, "");
  // The title box carries the localized title, so the player sees what
  // froze the game.
  gui.box({buttonH - s, buttonV - h - s, 3 * s + 2 * w, h}, label(rt, "pause.title"), titleStyle_);
  // Row k lies k times h + s below the first button: the tops are 300, 385, 470 and 555 in the
  // example above.
  auto at = [&](int k) { return GuiRect{buttonH, buttonV + float(k) * (h + s), 2 * w, h}; };
  // Outside a frame a scene load takes effect at once and this menu is
  // gone with it: nothing runs after a button's work.
  if (gui.button(at(0), label(rt, "pause.resume"), buttonStyle_)) {
    resumePress = true;
    PlayButtonFx(buttonClickFx, buttonFxVol);
    return;
  }
  if (gui.button(at(1), label(rt, "pause.restart"), buttonStyle_)) {
    PlayButtonFx(buttonClickFx, buttonFxVol);
    // The menu closes before the handlers and the restart run, while it is certain to exist.
    setEnabled(false);
    OnRestartOnMenu.invoke();
    if (auto* p = FPSPlayerComponent.get()) p->RestartMap();
    return;
  }
  if (gui.button(at(2), label(rt, "pause.menu"), buttonStyle_)) {
    GoToMenu();
    return;
  }
  if (gui.button(at(3), label(rt, "pause.exit"), buttonStyle_)) ExitGame();
}

void MainMenu::PlayButtonFx(const ClipRef& clip, float vol) {
  auto* src = click_.get();
  // Without a source or a clip the click is skipped and the button's action still goes ahead.
  if (!src || !clip) return;
  src->volume = vol;
  src->clip = clip;
  src->Play();
}

// The panel is hidden here, but time scale and player flags are restored by update(), the same way
// as for the drawn Resume button.
void MainMenu::ResumeCustomMenu() {
  resumePress = true;
  if (auto* panel = MainMenuObj.get()) panel->setActive(false);
  PlayButtonFx(buttonClickFx, buttonFxVol);
}

void MainMenu::RestartCustomMenu() {
  // The restart comes last: a reload without a fade may take this menu away.
  PlayButtonFx(buttonClickFx, buttonFxVol);
  OnRestartOnMenu.invoke();
  if (auto* p = FPSPlayerComponent.get()) p->RestartMap();
}

void MainMenu::GoToMenu() {
  // The pause froze game time, so the scale is set back before the title scene loads; update()
  // does not do it on this path.
  time().setTimeScale(1);
  PlayButtonFx(buttonClickFx, buttonFxVol);
  // The soundtrack object is destroyed explicitly before the title scene is loaded.
  if (auto* music = SoundtrackListInstance::Saver().get()) music->DestroyThisObject();
  OnRestartOnMenu.invoke();
  runtime().loadScene(SceneMenu);
}

void MainMenu::ExitGame() {
  // The stored game type goes back to 0, so a later chooseNpcGroup() that reads it picks the first
  // group.
  if (auto* prefs = runtime().service<PrefsStore>()) prefs->setInt("Game Type", 0);
  PlayButtonFx(buttonClickFx, buttonFxVol);
  Application::of(runtime()).quit();
}

void MainMenu::OnRestartOrMenu() { OnRestartOnMenu.invoke(); }

}  // namespace game

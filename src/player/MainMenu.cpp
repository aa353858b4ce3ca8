#include "player/MainMenu.h"

#include "platform/scene/Camera.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "player/CameraControl.h"
#include "player/FPSPlayer.h"

namespace game {

using namespace eng;

ENG_COMPONENT(MainMenu) {
  t.field("useMainMenu", &MainMenu::useMainMenu)
      .field("useCustomMainMenu", &MainMenu::useCustomMainMenu)
      .field("MainMenuObj", &MainMenu::MainMenuObj)
      .field("SceneMenu", &MainMenu::SceneMenu, "title scene number")
      .field("OnRestartOnMenu", &MainMenu::OnRestartOnMenu)
      .op("ResumeCustomMenu", &MainMenu::ResumeCustomMenu)
      .op("RestartCustomMenu", &MainMenu::RestartCustomMenu)
      .op("GoToMenu", &MainMenu::GoToMenu)
      .op("OnRestartOrMenu", &MainMenu::OnRestartOrMenu);
}

void MainMenu::start() {
  if (auto* cam = Camera::main(runtime()))
    if (auto* cc = cam->object().getComponent<CameraControl>(); cc && cc->playerObj)
      FPSPlayerComponent = cc->playerObj->getComponent<FPSPlayer>();
  if (auto* panel = MainMenuObj.get()) panel->setActive(false);
  setEnabled(false);  // the pause control opens it
}

void MainMenu::update() {
  if (!resumePress) return;
  resumePress = false;
  if (auto* p = FPSPlayerComponent.get()) {
    time().setTimeScale(p->menuTime);
    p->paused = false;
    p->menuDisplayed = false;
  }
  setEnabled(false);
}

void MainMenu::ResumeCustomMenu() {
  resumePress = true;
  if (auto* panel = MainMenuObj.get()) panel->setActive(false);
}

void MainMenu::RestartCustomMenu() {
  if (auto* p = FPSPlayerComponent.get()) p->RestartMap();
  OnRestartOnMenu.invoke();
}

void MainMenu::GoToMenu() {
  time().setTimeScale(1);
  OnRestartOnMenu.invoke();
  runtime().loadScene(SceneMenu);
}

void MainMenu::OnRestartOrMenu() { OnRestartOnMenu.invoke(); }

}  // namespace game

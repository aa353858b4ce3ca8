// Level ends, the level-select screen, portals, the level-start load and the
// menu's advert button, on a small game of eight empty scenes.
#include <gtest/gtest.h>

#include "FlowWorld.h"
#include "PlayerRig.h"
#include "ads/AdManager.h"
#include "flow/LevelEnd.h"
#include "flow/SavedFields.h"
#include "flow/SceneButtons.h"
#include "flow/ScenePortals.h"
#include "platform/physics/CharacterController.h"
#include "platform/device/Application.h"
#include "platform/scene/DebugLog.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "player/FPSPlayer.h"
#include "player/PlayerWeapons.h"
#include "weapons/WeaponBehavior.h"

namespace game::test {
namespace {

using namespace eng;

class LevelEnd : public ::testing::Test, public FlowWorld {
 protected:
  // Scene 4 with the ad service, the player, a loading screen and a level end.
  void build(bool withAds = true) {
    enterScene(4);
    if (withAds) ads = addAdService();
    rig = buildRig(rt());
    loading = create("Loading");
    loading->addComponent<LoadingInstance>();
    end = create("Level End")->addComponent<MoveToNextLevelFULL>();
    step(2);
  }
  AdManager* ads = nullptr;
  PlayerRig rig;
  SceneObject* loading = nullptr;
  MoveToNextLevelFULL* end = nullptr;
};

TEST_F(LevelEnd, TheFullRoadSavesThenWaitsForTheAdvertThenLoadsTheNextScene) {
  prefs().setInt("levelAt", 3);
  build();
  EXPECT_FALSE(loading->activeSelf());
  EXPECT_EQ(end->nextSceneLoad, 5);
  simulate(1);  // the interstitial asked for when the player was enabled has come in
  ASSERT_TRUE(ads->interstitial && ads->interstitial->canShow()) << log().dump();
  std::vector<std::pair<int, bool>> ends;
  saves().subscribe(SaveNotice::SaveEnded, [&](const SaveEvent& e) { ends.emplace_back(e.slot, e.ok); });
  rig.fps->hitPoints = 42;

  end->HandleSceneTransition();
  EXPECT_EQ(prefs().getInt("levelAt"), 5);
  EXPECT_TRUE(loading->activeSelf());
  EXPECT_FLOAT_EQ(float(saves().read(5).at("player.hitPoints").f), 42);
  EXPECT_FALSE(log().contains("Mostrando interstitial...")) << "the advert waits for the save's end";
  end->HandleSceneTransition();  // a second contact during the save changes nothing

  step();  // the save's end arrives: the safe advert is asked for
  EXPECT_EQ(ends, (std::vector<std::pair<int, bool>>{{5, true}}));
  EXPECT_EQ(log().count("Mostrando interstitial..."), 1);
  step();  // opened
  EXPECT_EQ(net().fullScreen(), AdNetwork::Screen::Interstitial);
  EXPECT_EQ(rt().time().timeScale(), 0);
  EXPECT_TRUE(rt().time().audioPaused());
  end->HandleSceneTransition();
  simulate(0.9);
  EXPECT_EQ(scene(), 4) << "nothing loads while the advert is open";

  while (net().fullScreen() != AdNetwork::Screen::None) step();  // closed after its second on screen
  step();  // the closed event arrives
  EXPECT_FLOAT_EQ(rt().time().timeScale(), 1) << "the captured time scale comes back";
  EXPECT_FALSE(rt().time().audioPaused());
  EXPECT_EQ(scene(), 4);
  simulate(0.05);
  EXPECT_EQ(scene(), 4) << "the load waits 0.1 s after the close";
  simulate(0.1);
  EXPECT_EQ(scene(), 5);
  EXPECT_EQ(log().count("Mostrando interstitial..."), 1);
}

TEST_F(LevelEnd, ProgressOnlyRises) {
  struct Case {
    int stored;  // -1: none
    int expected;
  } cases[] = {{-1, 5}, {3, 5}, {5, 5}, {7, 7}};
  for (auto& c : cases) {
    FlowWorld w;
    if (c.stored >= 0) w.prefs().setInt("levelAt", c.stored);
    w.enterScene(4);
    auto* e = w.create("End")->addComponent<MoveToNextLevelFULL>();
    e->SaveActive = false;
    w.step();
    e->HandleSceneTransition();
    EXPECT_EQ(w.prefs().getInt("levelAt"), c.expected) << "stored " << c.stored;
  }
}

TEST_F(LevelEnd, OnlyItsOwnSlotsEndMovesItOnAndAFailedSaveIsLoggedAndTheLevelStillEnds) {
  // A save file on disk capped in size: a small save fits, the level end's does not.
  saves().open((dir / "saves.db").string());
  ASSERT_TRUE(saves().persistent());
  bool big = false;
  saves().addParticipant("bulk", [&](SaveData& d) {
    for (int i = 0; big && i < 2000; ++i) d["bulk." + std::to_string(i)] = SaveValue::ofString(std::string(64, 'x'));
  }, nullptr);
  build(false);
  saves().write(5, {{"old", SaveValue::ofInt(1)}});
  saves().setMaxPages(8);
  std::vector<std::pair<int, bool>> ends;
  saves().subscribe(SaveNotice::SaveEnded, [&](const SaveEvent& e) { ends.emplace_back(e.slot, e.ok); });

  ASSERT_TRUE(saves().save(2));  // another slot's save ends first, successfully
  big = true;
  end->HandleSceneTransition();
  step();
  EXPECT_EQ(ends, (std::vector<std::pair<int, bool>>{{2, true}, {5, false}}));
  EXPECT_TRUE(log().contains("Level End: saving the player into slot 5 failed; the next level starts without that save",
                             LogLevel::Error))
      << log().dump();
  EXPECT_EQ(saves().read(5).count("old"), 1u) << "the failed save kept the previous slot";
  simulate(0.2);
  EXPECT_EQ(scene(), 5) << "the level still ends";
}

TEST_F(LevelEnd, WithoutSaveOrAdServiceItLoadsATenthOfASecondAfterTheContact) {
  build(false);
  end->SaveActive = false;
  end->HandleSceneTransition();
  EXPECT_TRUE(loading->activeSelf());
  EXPECT_FALSE(saves().hasSave(5));
  simulate(0.08);
  EXPECT_EQ(scene(), 4);
  simulate(0.04);
  EXPECT_EQ(scene(), 5);
}

TEST_F(LevelEnd, ASpecificSceneIsLoadedButProgressAndSlotAreTheNextScenes) {
  build(false);
  end->LoadSpecificScene = true;
  end->SceneToLoad = 0;
  end->HandleSceneTransition();
  simulate(0.2);
  EXPECT_EQ(scene(), 0);
  EXPECT_EQ(prefs().getInt("levelAt"), 5);
  EXPECT_TRUE(saves().hasSave(5));
}

// The simple trigger forms act on every contact of the player: a second
// contact in the same frame asks for the load and the advert again.
TEST_F(LevelEnd, TheSimpleFormsOnEachContact) {
  struct Case {
    const char* name;
    bool loads, advert;
  } cases[] = {{"MoveToNextLevel", true, true}, {"MoveToNextLevelNOADS", true, false},
               {"MoveToNextLevelOnContact", false, true}};
  for (auto& c : cases) {
    FlowWorld w;
    w.enterScene(4);
    w.addAdService();
    PlayerRig rig = buildRig(w.rt());
    SceneObject* end = w.create("End");
    end->addComponent(c.name);
    w.step();
    int levelAt = -1;
    // Two contacts inside one frame, as the physics step reports them.
    w.rt().mainThread().post([&] {
      for (int contact = 0; contact < 2; ++contact) end->getComponent(c.name)->onTriggerEnter(*rig.capsule);
      levelAt = w.prefs().getInt("levelAt");
    });
    w.step();
    EXPECT_EQ(levelAt, 5) << c.name;
    EXPECT_EQ(w.log().count("Interstitial ad is not ready yet."), c.advert ? 2 : 0) << c.name;
    EXPECT_EQ(w.scene(), c.loads ? 5 : 4) << c.name;
  }
}

TEST_F(LevelEnd, AUsedLevelEndObjectTriggersTheScenesLevelEndAndShowsTheLoadingScreen) {
  build(false);
  SceneObject* door = create("Exit Door");
  auto* use = door->addComponent<OnLoadMTNLF>();
  SceneObject* extra = create("Extra Loading");
  extra->setActive(false);
  use->LoadingObject = extra;
  step();
  EXPECT_EQ(use->MTNLF.get(), end);
  door->sendMessage("PickUpItem");
  EXPECT_TRUE(end->transitioning());
  EXPECT_TRUE(loading->activeSelf());
  EXPECT_TRUE(extra->activeSelf());
  simulate(0.2);
  EXPECT_EQ(scene(), 5);
}

TEST_F(LevelEnd, LevelSelectLocksTheLevelsBeyondTheProgress) {
  struct Case {
    int stored;  // -1: none
    std::vector<bool> clickable;
  } cases[] = {
      {-1, {true, false, false, false}},
      {0, {false, false, false, false}},
      {3, {true, true, true, false}},
  };
  for (auto& c : cases) {
    FlowWorld w;
    if (c.stored >= 0) w.prefs().setInt("levelAt", c.stored);
    w.enterScene(3);
    auto* sel = w.create("Levels")->addComponent<LevelSelection>();
    std::vector<Button*> buttons;
    for (int i = 0; i < 4; ++i) {
      buttons.push_back(w.create("Level " + std::to_string(i))->addComponent<Button>());
      sel->lvlButtons.emplace_back(buttons.back());
    }
    w.step();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(buttons[i]->interactable, c.clickable[i]) << "stored " << c.stored << ", button " << i;
  }
}

TEST_F(LevelEnd, ClearingTheProgressRelocksAndShowsTheMessageForThreeSeconds) {
  prefs().setInt("levelAt", 3);
  prefs().setString("LocaleCode", "pt");
  enterScene(3);
  auto* sel = create("Levels")->addComponent<LevelSelection>();
  Button* second = create("Level 1")->addComponent<Button>();
  sel->lvlButtons.emplace_back(create("Level 0")->addComponent<Button>());
  sel->lvlButtons.emplace_back(second);
  SceneObject* msg = create("Deleted");
  msg->setActive(false);
  sel->DataDeletedText = msg;
  step();
  ASSERT_TRUE(second->interactable);
  sel->ClearAllPrefs();
  EXPECT_FALSE(second->interactable);
  EXPECT_FALSE(prefs().hasKey("LocaleCode"));
  EXPECT_TRUE(msg->activeSelf());
  simulate(2.9);
  EXPECT_TRUE(msg->activeSelf());
  simulate(0.2);
  EXPECT_FALSE(msg->activeSelf());
}

TEST_F(LevelEnd, PortalsLoadByNameWithOrWithoutTheSpawnPoint) {
  struct Case {
    const char* spawn;
    int sceneToLoad;
    std::string expected;
  } cases[] = {
      {"FPS Player", 0, "S2@FPS Player"},
      {"", 0, "S2"},
      {"Gate", 6, "Scene6Alley@Gate"},
      {"Gate", 7, "Scene7Street@Gate"},
      {"Gate", 5, "S2@Gate"},
  };
  for (auto& c : cases) {
    FlowWorld w;
    w.prefs().setInt("SceneToLoad", c.sceneToLoad);
    w.enterScene(1);
    auto* loader = w.create("Loader")->addComponent<SceneLoader>();
    loader->m_destinationSceneName = "S2";
    loader->m_spawnpointNameInDestinationScene = c.spawn;
    w.step();
    EXPECT_EQ(loader->destination(), c.expected) << c.spawn << " / " << c.sceneToLoad;
  }
  // The level-end portal: progress, the plain advert, the load 0.3 s later,
  // at the spawn point; used once.
  enterScene(1);
  SceneObject* player = create("Player");
  player->setTag("Player");
  auto* portal = create("Portal")->addComponent<ScenePortalMoveToNextLevel>();
  portal->m_destinationSceneName = "S3";
  portal->m_spawnpointNameInDestinationScene = "";
  int used = 0;
  portal->m_onUsePortal.addListener([&] { ++used; });
  step();
  EXPECT_EQ(prefs().getInt("SceneToLoad"), 2);
  portal->UsePortal();
  portal->UsePortal();
  EXPECT_EQ(used, 1);
  EXPECT_EQ(prefs().getInt("levelAt"), 2);
  simulate(0.25);
  EXPECT_EQ(scene(), 1);
  simulate(0.1);
  EXPECT_EQ(scene(), 3);
}

TEST_F(LevelEnd, TheLevelStartLoadsItsSlotOnTheSecondFrameOrWarns) {
  enterScene(4);
  {
    PlayerRig first = buildRig(rt());
    first.fps->hitPoints = 37;
    step();
    saves().save(4);
  }
  enterScene(4);
  PlayerRig rig = buildRig(rt());
  int applied = 0;
  rig.fps->onSaveDataApplied.addListener([&] { ++applied; });
  step();  // first frame
  step();
  EXPECT_FLOAT_EQ(rig.fps->hitPoints, 100);
  step();  // two frames after the first: the load is asked for, and applied at the next frame's start
  step();
  EXPECT_FLOAT_EQ(rig.fps->hitPoints, 37);
  EXPECT_EQ(applied, 1);

  enterScene(5);
  buildRig(rt());
  step(4);
  EXPECT_TRUE(log().contains("Não existe save no slot 5.", LogLevel::Warning)) << log().dump();
}

// What a designer marks with SavedFields travels in the slot: the listed
// fields and the active flag of the object of the same name in the scene
// that loads it; an entry that names no such field is reported, not saved.
TEST_F(LevelEnd, FieldsADesignerMarksAreKeptInTheSlot) {
  auto gate = [&] {
    SceneObject* o = create("Gate");
    auto* note = o->addComponent<DebugLog>();
    auto* marks = o->addComponent<SavedFields>();
    marks->fields = {"DebugLog.message", "DebugLog.delay", "DebugLog.nothing"};
    marks->saveActive = true;
    return note;
  };
  enterScene(4);
  DebugLog* before = gate();
  before->message = "opened";
  before->delay = 2.5f;
  before->object().setActive(false);
  step();
  ASSERT_TRUE(saves().save(5));
  EXPECT_TRUE(log().contains("Gate: SavedFields cannot keep \"DebugLog.nothing\" (a bool, int, float or string field of "
                             "a component on this object is needed)",
                             LogLevel::Warning))
      << log().dump();

  enterScene(5);
  DebugLog* after = gate();
  step();
  saves().load(5);
  step();
  EXPECT_EQ(after->message, "opened");
  EXPECT_FLOAT_EQ(after->delay, 2.5f);
  EXPECT_FALSE(after->object().activeSelf());
}

// A slot keeps what the player carries: which weapons are owned, their
// rounds in the magazine and in reserve, and the one in hand, drawn again
// in the scene that loads it.
TEST_F(LevelEnd, ASlotCarriesTheWeaponsOwnedTheirRoundsAndTheOneInHand) {
  struct Kit {
    PlayerRig rig;
    WeaponBehavior *pistol, *shotgun;
  };
  auto kit = [&] {
    Kit k{buildRig(rt()), nullptr, nullptr};
    k.pistol = k.rig.addWeapon("Pistol", true);
    k.shotgun = k.rig.addWeapon("Shotgun", false);
    return k;
  };
  enterScene(4);
  Kit before = kit();
  step();
  before.shotgun->haveWeapon = true;
  before.shotgun->bulletsLeft = 3;
  before.shotgun->ammo = 5;
  before.pistol->bulletsLeft = 7;
  before.pistol->ammo = 20;
  before.rig.inventory->StartSelect(2);
  simulate(2);
  ASSERT_EQ(before.rig.inventory->currentWeapon, 2);
  ASSERT_TRUE(saves().save(5));

  enterScene(5);
  Kit after = kit();
  step();
  ASSERT_FALSE(after.shotgun->haveWeapon);
  saves().load(5);
  simulate(2);
  EXPECT_TRUE(after.shotgun->haveWeapon);
  EXPECT_EQ(after.shotgun->bulletsLeft, 3);
  EXPECT_EQ(after.shotgun->ammo, 5);
  EXPECT_EQ(after.pistol->bulletsLeft, 7);
  EXPECT_EQ(after.pistol->ammo, 20);
  EXPECT_EQ(after.rig.inventory->currentWeapon, 2) << log().dump();
  EXPECT_TRUE(log().contains("FPS Player: back to 100 hit points with weapon 2 in hand (3 loaded, 5 spare)")) << log().dump();
}

TEST_F(LevelEnd, ClickSceneADWithNoAdvertReadyLoadsHalfASecondLater) {
  enterScene(3);
  addAdService();
  auto* click = create("Play")->addComponent<ClickSceneAD>();
  SceneObject* busy = create("Busy");
  busy->setActive(false);
  click->Loading = busy;
  step();
  click->LoadSceneOnClick(6);
  EXPECT_TRUE(log().contains("Nenhum interstitial pronto. Continuando o jogo...", LogLevel::Warning));
  EXPECT_TRUE(busy->activeSelf());
  EXPECT_EQ(click->SceneToLoad, 6);
  simulate(0.45);
  EXPECT_EQ(scene(), 3);
  simulate(0.1);
  EXPECT_EQ(scene(), 6);
}

// A timed load waits its whole seconds of game time, held by a pause like
// everything else; the slot eraser clears its own scene's slot only, each
// time it is enabled.
TEST_F(LevelEnd, ATimedLoadAndTheSlotEraser) {
  enterScene(2);
  auto* timed = create("Credits Timer")->addComponent<LoadSceneWithTime>();
  timed->waitTime = 2;
  timed->sceneNo = 6;
  step();
  rt().time().setTimeScale(0);
  simulate(3);
  EXPECT_EQ(scene(), 2) << "paused: no game time passes";
  rt().time().setTimeScale(1);
  simulate(1.9);
  EXPECT_EQ(scene(), 2);
  simulate(0.2);
  EXPECT_EQ(scene(), 6);

  enterScene(4);
  step();
  ASSERT_TRUE(saves().save(4));
  ASSERT_TRUE(saves().save(5));
  SceneObject* eraser = create("Erase Slot");
  eraser->setActive(false);
  eraser->addComponent<DeleteSavedDataInt>();
  step();
  EXPECT_TRUE(saves().hasSave(4)) << "nothing is erased before it is enabled";
  eraser->setActive(true);
  EXPECT_FALSE(saves().hasSave(4));
  EXPECT_TRUE(saves().hasSave(5)) << "another scene's slot is kept";
  ASSERT_TRUE(saves().save(4));
  eraser->setActive(false);
  eraser->setActive(true);
  EXPECT_FALSE(saves().hasSave(4)) << "enabled again, erased again";
}

TEST_F(LevelEnd, TheStoreButtonsOpenTheGamesPageAndThePublishersList) {
  enterScene(3);
  Application::of(rt()).identifier = "com.example.night";
  SceneObject* o = create("Store Buttons");
  auto* rate = o->addComponent<RateGame>();
  auto* more = o->addComponent<MoreGames>();
  step();
  rate->PressedRateButton();
  more->Moregames();
  EXPECT_EQ(Application::of(rt()).openedUrls,
            (std::vector<std::string>{"market://details?id=com.example.night", "market://search?q=pub:Quorvel+Games"}));
}

}  // namespace
}  // namespace game::test

// The pause menu: the drawn layout, its buttons through the immediate-mode
// GUI (one click per press), time scale kept and restored, the NPC group
// of the stored game type, Menu and Exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "PlayerRig.h"
#include "SceneFixture.h"
#include "audio/SoundtrackListInstance.h"
#include "platform/device/Application.h"
#include "platform/localization/LocalizationInstall.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Gui.h"
#include "player/FPSPlayer.h"
#include "player/MainMenu.h"

namespace game::test {
namespace {

using namespace eng;

// Opens the pause menu in a small world and works it through the immediate-mode GUI. SetUp writes
// a two-scene content folder, installs the services and builds a rig whose menu the tests open
// with openMenu(). Pressing a button only takes effect in the next GUI pass, which reports the
// click to the menu; Restart and Menu act in that pass, while Resume is carried out by the
// following step. The last tests use a second menu to check which NPC groups the stored game type
// leaves active.
class PauseMenu : public ::testing::Test, public eng::test::SceneFixture {
 protected:
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void SetUp() override {
    // A scene list of two empty scenes; the title scene is the second.
    // One folder per test: ctest runs the tests side by side.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // A parameterised test's name contains a slash, as in "Name/type2of4", which would otherwise
    // read as a folder inside another.
    std::replace(name.begin(), name.end(), '/', '_');
    std::string dir = ::testing::TempDir() + "pause_menu_" + name + "_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir + "/scenes");
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the content is opened.
    std::ofstream(dir + "/scenes.json")
        << R"({"scenes": [{"name": "Level", "file": "scenes/a.json"}, {"name": "Title", "file": "scenes/b.json"}]})";
    std::ofstream(dir + "/scenes/a.json") << R"({"objects": []})";
    std::ofstream(dir + "/scenes/b.json") << R"({"objects": []})";
    // Set before the assertion below, so that TearDown removes the folder even when SetUp stops
    // there.
    dir_ = dir;
    content_ = Content::open(dir, errors);
    ASSERT_TRUE(content_) << errors[0].text();
    rt().setContent(content_);
    installLocalization(rt(), contentDir(), {}, errors);
    // Kept in memory, so a game type stored by one test cannot reach another.
    rt().setService(std::make_shared<PrefsStore>(":memory:"));
    rig = buildRig(rt());
    menu = create("Pause Menu")->addComponent<MainMenu>();
    menu->scaleWithScreenSize = true;  // the fixed sizes default to 0 px
    // Raised by Restart as well as Menu, hence one counter for both.
    menu->OnRestartOnMenu.addListener([this] { ++restartOrMenu; });
    rig.fps->MainMenuComponent = menu;
    rig.fps->allowBulletTime = false;  // keep the scale where the tests put it
    step(3);
  }
  // One frame, then the GUI pass of a 1920 x 1080 screen.
  void frame() {
    // The step comes first, so a click taken in an earlier pass has been acted on before the menu
    // is drawn again.
    step();
    Gui::of(rt()).pass(1920, 1080);
  }
  void openMenu() {
    // No step in between: the menu must be drawn in the very pass that follows the toggle.
    rig.fps->TogglePause();
    Gui::of(rt()).pass(1920, 1080);
  }
  Gui& gui() { return Gui::of(rt()); }
  PrefsStore& prefs() { return *rt().service<PrefsStore>(); }
  PlayerRig rig;
  MainMenu* menu = nullptr;
  int restartOrMenu = 0;
  std::string dir_;
};

TEST_F(PauseMenu, ScaledLayoutAt1920x1080) {
  openMenu();
  // buttonWidthAmt is half the drawn width: 2 * 595.2 = 1190.4. The rows are 91 px apart, 81 of
  // button and 10 of gap, and the background starts one row higher (324 - 91 = 233) and 10 px
  // further left.
  EXPECT_FLOAT_EQ(menu->buttonHeightAmt, 81);
  EXPECT_FLOAT_EQ(menu->buttonWidthAmt, 595.2f);
  EXPECT_EQ(menu->buttonFontSizeAmt, 48);
  EXPECT_NEAR(menu->buttonH, 359.8f, 1e-3);
  EXPECT_FLOAT_EQ(menu->buttonV, 324);
  const auto& drawn = gui().drawn();
  ASSERT_EQ(drawn.size(), 6u);
  // Background, then the title box over its top row.
  EXPECT_NEAR(drawn[0].rect.x, 349.8f, 1e-3);
  EXPECT_NEAR(drawn[0].rect.y, 233, 1e-3);
  EXPECT_NEAR(drawn[0].rect.width, 1220.4f, 1e-3);
  EXPECT_NEAR(drawn[0].rect.height, 546, 1e-3);
  EXPECT_EQ(drawn[0].text, "");
  EXPECT_EQ(drawn[1].rect.height, 81);
  EXPECT_EQ(drawn[1].text, "Paused");
  const char* labels[] = {"Resume", "Restart", "Menu", "Exit"};
  for (int k = 0; k < 4; ++k) {
    const GuiCommand& b = drawn[size_t(2 + k)];
    SCOPED_TRACE(labels[k]);
    EXPECT_EQ(b.kind, GuiCommand::Kind::Button);
    EXPECT_EQ(b.text, labels[k]);
    EXPECT_NEAR(b.rect.x, 359.8f, 1e-3);
    EXPECT_NEAR(b.rect.y, 324 + k * 91.0f, 1e-3);
    EXPECT_NEAR(b.rect.width, 1190.4f, 1e-3);
    EXPECT_EQ(b.style.fontSize, 48);
  }
}

TEST_F(PauseMenu, FixedSizesAndFontsRoundedHalvesToEven) {
  menu->scaleWithScreenSize = false;
  menu->buttonHeight = 40;
  menu->buttonWidth = 150;
  menu->fontSize = 20;
  menu->titleFontSize = 26;
  openMenu();
  EXPECT_EQ(gui().find("Resume")->rect.height, 40);
  // Twice the setting of 150, as with the scaled width.
  EXPECT_EQ(gui().find("Resume")->rect.width, 300);
  EXPECT_EQ(gui().find("Exit")->style.fontSize, 20);
  EXPECT_EQ(gui().find("Paused", GuiCommand::Kind::Box)->style.fontSize, 26);
  menu->scaleWithScreenSize = true;
  // 12.5 goes down to 12 and 13.5 up to 14, where rounding halves up would give 13 for the first.
  // The sizes are worked out in each pass, so the menu need not be opened again.
  for (auto [scaled, px] : {std::pair{12.5f / 1920, 12}, std::pair{13.5f / 1920, 14}, std::pair{13.4f / 1920, 13}}) {
    menu->fontSizeScaled = scaled;
    gui().pass(1920, 1080);
    EXPECT_EQ(gui().find("Resume")->style.fontSize, px) << scaled * 1920;
  }
}

TEST_F(PauseMenu, ResumeRestoresTheScaleTheGameHadOnePressOneClick) {
  rt().time().setTimeScale(0.5f);
  openMenu();
  EXPECT_EQ(rt().time().timeScale(), 0);
  ASSERT_TRUE(gui().pressButton("Resume"));
  gui().pass(1920, 1080);
  EXPECT_TRUE(gui().find("Resume")->clicked);
  // The click only leaves this flag. The scale comes back and the menu closes in the step inside
  // frame() below.
  EXPECT_TRUE(menu->resumePress);
  gui().pass(1920, 1080);
  EXPECT_FALSE(gui().find("Resume")->clicked) << "a press clicks once";
  frame();
  EXPECT_EQ(rt().time().timeScale(), 0.5f);
  EXPECT_FALSE(menu->enabled());
  EXPECT_FALSE(rig.fps->paused || rig.fps->menuDisplayed);
  EXPECT_TRUE(gui().drawn().empty()) << "closed, the menu draws nothing";
  // This point lies inside the area where Resume was drawn, y = 324 to 405, so a closed menu that
  // still took clicks would be caught here.
  gui().press(960, 400);
  gui().pass(1920, 1080);
  EXPECT_TRUE(gui().drawn().empty());
}

TEST_F(PauseMenu, OpenedWhileFrozenItResumesAtNormalSpeed) {
  // Stored only above 0: a menu opened at scale 0 must not bring back 0.
  rt().time().setTimeScale(0);
  openMenu();
  gui().pressButton("Resume");
  gui().pass(1920, 1080);
  frame();
  // With nothing stored, the scale falls back to 1.
  EXPECT_EQ(rt().time().timeScale(), 1.0f);
}

TEST_F(PauseMenu, MenuLoadsTheTitleSceneAndExitResetsTheGameType) {
  auto* music = create("Music")->addComponent<SoundtrackListInstance>();
  step();
  ASSERT_EQ(SoundtrackListInstance::Saver().get(), music);
  // An index counted from 0 into the scene list, so 1 is "Title".
  menu->SceneMenu = 1;
  rt().time().setTimeScale(0.3f);
  openMenu();
  gui().pressButton("Menu");
  gui().pass(1920, 1080);
  // Leaving for another scene does not restore the 0.3 the game had; it starts at normal speed.
  EXPECT_EQ(rt().time().timeScale(), 1.0f);
  EXPECT_EQ(restartOrMenu, 1);
  // The load may wait for the next step or be done already; after the step below it must be
  // finished.
  EXPECT_TRUE(rt().sceneLoadPending() || rt().activeSceneName() == "Title");
  step();
  EXPECT_EQ(rt().activeSceneName(), "Title");
  EXPECT_FALSE(SoundtrackListInstance::Saver().get());

  // The title scene was loaded without any objects, so leaving the game is tried on a menu made
  // anew.
  auto* titleMenu = create("Title Menu")->addComponent<MainMenu>();
  prefs().setInt("Game Type", 2);
  titleMenu->ExitGame();
  // The default of -1 tells a stored 0 from a missing entry.
  EXPECT_EQ(prefs().getInt("Game Type", -1), 0);
  EXPECT_TRUE(Application::of(rt()).quitRequested);
}

TEST_F(PauseMenu, RestartClosesTheMenuAndTellsTheScene) {
  openMenu();
  gui().pressButton("Restart");
  gui().pass(1920, 1080);
  // Checked without another step, as Restart does its work within the GUI pass.
  EXPECT_TRUE(rig.fps->restarting);
  EXPECT_FALSE(menu->enabled());
  EXPECT_EQ(restartOrMenu, 1);
  EXPECT_EQ(rt().time().timeScale(), 1.0f);
}

TEST_F(PauseMenu, ACustomPanelReplacesTheDrawnMenu) {
  SceneObject* panel = create("Panel");
  menu->useCustomMainMenu = true;
  menu->MainMenuObj = panel;
  openMenu();
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_TRUE(gui().drawn().empty());
  // Hides the panel at once, while the menu itself is switched off only in the next step.
  menu->ResumeCustomMenu();
  EXPECT_FALSE(panel->activeSelf());
  frame();
  EXPECT_FALSE(menu->enabled());
}

struct GroupCase {
  const char* name;
  int groups;
  // -100 stands for "not stored" because -1 is itself one of the stored values tried.
  int gameType;       // -100: no "Game Type" stored
  int unset;          // index of an unset entry, or -1
  std::vector<bool> active;  // after the first frame (unset entries left out)
};

class NpcGroupsTable : public PauseMenu, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(NpcGroupsTable, OnlyTheGroupOfTheStoredGameTypeIsActive) {
  const GroupCase& c = GetParam();
  if (c.gameType != -100) prefs().setInt("Game Type", c.gameType);
  auto* m = create("Level Menu")->addComponent<MainMenu>();
  std::vector<SceneObject*> groups;
  for (int i = 0; i < c.groups; ++i) {
    // An object is made for the unset index too, but the menu gets a null in its place, so the
    // entries after it keep their numbers.
    groups.push_back(create("Group " + std::to_string(i)));
    m->NpcGroups.push_back(i == c.unset ? nullptr : groups.back());
  }
  // The groups must be in the list before this step, the first one the new menu sees, as that is
  // when it chooses.
  step();
  std::vector<bool> active;
  for (int i = 0; i < c.groups; ++i)
    if (i != c.unset) active.push_back(groups[size_t(i)]->activeSelf());
  EXPECT_EQ(active, c.active);
}

// A missing type counts as 0, and a type outside the list turns all groups off. With fewer than
// three groups, or a gap among the first three, nothing is touched. Later gaps are skipped: type 4
// with entry 3 unset leaves groups 0, 1, 2 and 4, so the active one is fourth in the expected
// list.
INSTANTIATE_TEST_SUITE_P(
    Cases, NpcGroupsTable,
    ::testing::Values(GroupCase{"type2of4", 4, 2, -1, {false, false, true, false}},
                      GroupCase{"noneStored", 3, -100, -1, {true, false, false}},
                      GroupCase{"beyondTheList", 4, 7, -1, {false, false, false, false}},
                      GroupCase{"negative", 4, -1, -1, {false, false, false, false}},
                      GroupCase{"twoGroupsUntouched", 2, 1, -1, {true, true}},
                      GroupCase{"unsetAmongFirstThree", 4, 0, 1, {true, true, true}},
                      GroupCase{"typeOnAnUnsetEntry", 5, 3, 3, {false, false, false, false}},
                      GroupCase{"unsetEntrySkipped", 5, 4, 3, {false, false, false, true}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace game::test

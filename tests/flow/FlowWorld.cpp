/*
 * Writes a throwaway content folder to disk, opens it as content and hands it to the runtime with
 * the preferences before installing the level flow; tests then enter scenes by number.
 */
#include "FlowWorld.h"

#include <fstream>
#include <unistd.h>

#include "ads/AdManager.h"
#include "flow/LevelFlow.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"

namespace game::test {

namespace fs = std::filesystem;
using namespace eng;

FlowWorld::FlowWorld() {
  static int serial = 0;
  // Process id plus serial keeps folders apart when a test builds further worlds beside its
  // fixture: the second in process 77 gets flow-77-2.
  dir = fs::temp_directory_path() / ("flow-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
  fs::create_directories(dir / "scenes");
  std::ofstream list(dir / "scenes.json");
  list << "{\"scenes\": [";
  for (int i = 0; i < 8; ++i) {
    std::ofstream(dir / "scenes" / ("s" + std::to_string(i) + ".json")) << "{\"objects\": []}";
    list << (i ? "," : "") << "{\"name\": \"S" << i << "\", \"file\": \"scenes/s" << i << ".json\"}";
  }
  list << "]}";
  // Flushes the list to disk; still open, it could be read back incomplete below.
  list.close();
  std::vector<ContentError> errs;
  content_ = Content::open(dir.string(), errs);
  EXPECT_TRUE(content_) << (errs.empty() ? "" : errs[0].text());
  rt().setContent(content_);
  prefs_ = std::make_shared<PrefsStore>(":memory:");
  rt().setService(prefs_);
  installLevelFlow(rt());
  net().settings.delay = 0.5;
  net().settings.length = 1;
  net().settings.autoClose = true;
}

FlowWorld::~FlowWorld() {
  // Released before the folder goes, as tests may open a save file inside it.
  runtime_.reset();
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ec;
  fs::remove_all(dir, ec);
}

void FlowWorld::enterScene(int n) {
  std::vector<ContentError> errs;
  auto s = content_->scene(n, errs);
  // A failure leaves only this function; the calling test runs on without the new scene.
  ASSERT_TRUE(s);
  rt().loadSceneNow(s);
}

AdManager* FlowWorld::addAdService() { return create("Ad Service")->addComponent<AdManager>(); }

SaveSlotService& FlowWorld::saves() { return saveSlots(rt()); }

}  // namespace game::test

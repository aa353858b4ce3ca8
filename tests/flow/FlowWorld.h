#pragma once
// A small game for the level flow: a content folder of eight empty scenes
// ("S0".."S7", so scene numbers are real), preferences in memory, the level
// flow installed, the simulated ad network answering after 0.5 s with
// adverts that close themselves after 1 s.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "SceneFixture.h"
#include "platform/ads/AdNetwork.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/saves/SaveSlotService.h"

namespace game {
class AdManager;
}

namespace game::test {

class FlowWorld : public eng::test::SceneFixture {
 public:
  FlowWorld();
  ~FlowWorld() override;

  // Builds scene n now (its objects come from code afterwards).
  void enterScene(int n);
  // The ad service object of the first scene.
  AdManager* addAdService();
  eng::PrefsStore& prefs() { return *prefs_; }
  eng::AdNetwork& net() { return eng::AdNetwork::of(rt()); }
  eng::SaveSlotService& saves();
  // The scene number the runtime shows after the frame's pending load.
  int scene() const { return runtime_->activeSceneNumber(); }
  std::filesystem::path dir;

 private:
  std::shared_ptr<eng::PrefsStore> prefs_;
};

}  // namespace game::test

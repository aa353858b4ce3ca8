#pragma once
// A runtime to build small scenes in, from code or JSON, and step.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Log.h"
#include "platform/scene/Content.h"
#include "platform/scene/Runtime.h"

namespace eng::test {

class SceneFixture {
 public:
  explicit SceneFixture(uint64_t seed = 1, double frameSeconds = 1.0 / 61.0);
  virtual ~SceneFixture() = default;

  Runtime& rt() { return *runtime_; }
  LogCapture& log() { return log_; }
  Content& content() { return *content_; }

  // One frame of `frameSeconds` (or the given length).
  void step(int frames = 1);
  void stepSeconds(double frameLength);
  // Frames until at least `seconds` of unscaled time have passed.
  void simulate(double seconds);
  SceneObject* create(const std::string& name, SceneObject* parent = nullptr) {
    return rt().createObject(name, parent);
  }
  // Parses and loads a scene from JSON text; false with errors kept in
  // `errors` when refused.
  bool loadJson(std::string_view json, const std::string& fileName = "test.scene.json");
  std::vector<ContentError> errors;
  double frameSeconds;

  // The repository's content folder and the build's binaries (the
  // environment's GAME_CONTENT_DIR and GAME_BIN_DIR win when set).
  static std::string contentDir();
  static std::string binDir();

 protected:
  LogCapture log_;
  std::unique_ptr<Runtime> runtime_;
  std::shared_ptr<Content> content_;
};

}  // namespace eng::test

/*
 * Sets up a seeded runtime with empty content and drives it in frames, by count or by the unscaled
 * clock, with folders taken from the environment or build-time defaults.
 */
#include "SceneFixture.h"

#include <cstdlib>

namespace eng::test {

SceneFixture::SceneFixture(uint64_t seed, double frame) : frameSeconds(frame) {
  runtime_ = std::make_unique<Runtime>(seed);
  content_ = Content::empty();
  runtime_->setContent(content_);
  runtime_->time().setFixedDeltaTime(float(frame));
}

void SceneFixture::step(int frames) {
  for (int i = 0; i < frames; ++i) runtime_->step(frameSeconds);
}

void SceneFixture::stepSeconds(double frameLength) { runtime_->step(frameLength); }

void SceneFixture::simulate(double seconds) {
  // The 1e-9 absorbs rounding in the summed frame times; without it, 1 s of 0.05 s frames could
  // take 21 steps and not 20.
  double end = runtime_->time().unscaledTime() + seconds - 1e-9;
  while (runtime_->time().unscaledTime() < end) runtime_->step(frameSeconds);
}

bool SceneFixture::loadJson(std::string_view json, const std::string& fileName) {
  errors.clear();
  auto scene = content_->parseScene(json, fileName, errors);
  if (!scene) return false;
  runtime_->loadSceneNow(scene);
  return true;
}

std::string SceneFixture::contentDir() {
  const char* d = std::getenv("GAME_CONTENT_DIR");
  return d && *d ? d : GAME_TEST_CONTENT_DIR;
}

std::string SceneFixture::binDir() {
  const char* d = std::getenv("GAME_BIN_DIR");
  return d && *d ? d : GAME_TEST_BIN_DIR;
}

}  // namespace eng::test

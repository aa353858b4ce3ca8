/*
 * Runs the wave mode as a cycle of warm-up, spawning and kill counting. start() pauses the
 * spawners and begins the first warm-up, update() turns an expired warm-up into a wave, and
 * CountKill() starts the next warm-up or ends the run. The spawners are steered by writing their
 * public fields, with pauseSpawning as the gate.
 */
#include "ai/NPCWaveManager.h"

#include <algorithm>

#include "ai/NPCSpawner.h"
#include "platform/core/Log.h"
#include "platform/scene/Runtime.h"

namespace game {

ENG_COMPONENT(NPCWaveManager) {
  t.field("waves", &NPCWaveManager::waves, "the waves in order").maxCount(256)
      .field("spawners", &NPCWaveManager::spawners, "spawner i serves NPC type i of each wave")
      .field("warmupTime", &NPCWaveManager::warmupTime, "before each wave [s, 0..600]").range(0, 600)
      .field("onWaveStart", &NPCWaveManager::onWaveStart)
      .field("onWavesCleared", &NPCWaveManager::onWavesCleared)
      .op("CountKill", &NPCWaveManager::CountKill);
}

float NPCWaveManager::warmupLeft() const {
  if (!warmingUp) return 0;
  return float(std::max(0.0, warmupEnds - time().now()));
}

void NPCWaveManager::start() {
  // The spawners wait for their wave.
  for (auto& r : spawners)
    if (NPCSpawner* s = r.get()) {
      s->pauseSpawning = true;
      s->waveManager = this;
    }
  if (waves.empty()) {
    eng::log::warning("NPCWaveManager on \"{}\": no waves", object().name());
    cleared = true;
    return;
  }
  if (spawners.empty()) eng::log::warning("NPCWaveManager on \"{}\": no spawners; no wave can spawn", object().name());
  beginWarmup();
}

void NPCWaveManager::update() {
  // warmingUp is set only while another wave remains, so beginWave() always finds a valid index.
  if (warmingUp && time().now() >= warmupEnds) beginWave();
}

void NPCWaveManager::beginWarmup() {
  warmingUp = true;
  warmupEnds = time().now() + double(warmupTime);
}

void NPCWaveManager::beginWave() {
  warmingUp = false;
  // Before the increment waveNumber counts the waves already begun, so it is the 0-based index:
  // the third wave reads waves[2] and leaves waveNumber at 3.
  const MultiDimensionalInt& w = waves[size_t(waveNumber)];
  ++waveNumber;
  killedNpcs = 0;
  waveTotal = 0;
  for (auto& r : spawners)
    if (NPCSpawner* s = r.get()) s->pauseSpawning = true;
  size_t types = std::max({w.NpcCounts.size(), w.NpcLoads.size(), w.NpcDelay.size(), w.NpcTypes.size()});
  if (w.NpcCounts.size() != types || w.NpcTypes.size() != types)
    eng::log::warning("NPCWaveManager on \"{}\": wave {} lists {} counts and {} types; types without both are skipped",
                      object().name(), waveNumber, w.NpcCounts.size(), w.NpcTypes.size());
  for (size_t i = 0; i < types && !spawners.empty(); ++i) {
    NPCSpawner* s = spawners[i % spawners.size()].get();
    if (!s || i >= w.NpcCounts.size() || i >= w.NpcTypes.size() || !w.NpcTypes[i] || w.NpcCounts[i] <= 0) continue;
    s->NPCTemplate = w.NpcTypes[i];
    s->NpcsToSpawn = w.NpcCounts[i];
    // At least 1, since a cap of 0 would let no NPC live and the wave could not be finished.
    s->maxActiveNpcs = i < w.NpcLoads.size() ? std::max(1, w.NpcLoads[i]) : 1;
    s->spawnDelay = i < w.NpcDelay.size() ? std::max(0.0f, w.NpcDelay[i]) : 1.0f;
    s->unlimitedSpawning = false;
    s->spawnedNpcAmt = 0;
    s->spawnTime = -1024;
    s->pauseSpawning = false;
    waveTotal += w.NpcCounts[i];
  }
  eng::log::info("Wave {} of {}: {} NPCs", waveNumber, waves.size(), waveTotal);
  onWaveStart.invoke();
  // A wave with nobody in it is over at once, rather than waiting for good.
  if (waveTotal == 0) CountKill();
}

void NPCWaveManager::CountKill() {
  // Late deaths are dropped, so they neither count towards the next wave nor invoke onWavesCleared
  // again.
  if (cleared || warmingUp || waveNumber == 0) return;
  // The inner floor of 1 is for an empty wave: killedNpcs becomes 1, which is not below 0, so the
  // wave ends.
  killedNpcs = std::min(killedNpcs + 1, std::max(waveTotal, 1));
  if (waveTotal > 0) eng::log::info("Wave {}: {} of {} down", waveNumber, killedNpcs, waveTotal);
  if (killedNpcs < waveTotal) return;
  for (auto& r : spawners)
    if (NPCSpawner* s = r.get()) s->pauseSpawning = true;
  // The 1-based number is also the next wave's index: after wave 2 of 3 a warm-up follows, after
  // wave 3 none.
  if (size_t(waveNumber) < waves.size()) {
    eng::log::info("Wave {} cleared", waveNumber);
    beginWarmup();
    return;
  }
  cleared = true;
  eng::log::info("Every wave cleared");
  onWavesCleared.invoke();
}

}  // namespace game

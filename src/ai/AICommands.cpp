// Commands scenes, SceneEvents, cutscenes and the player send to an NPC.
// None of them acts through a return value: they change fields that the
// running loops read at their next tick.
#include <algorithm>

#include "ai/AI.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/navigation/NavAgent.h"
#include "platform/scene/AnimParams.h"
#include "platform/scene/Runtime.h"
#include "audio/AudioHooks.h"

namespace game {

namespace {
// Uses closer together than this count toward the joke, not as commands.
constexpr float kRapidUse = 0.5f;
}  // namespace

void AI::CommandNPC() {
  const float t = now();
  // 1. Follow / stay.
  if (factionNum == 1 && followOnUse && t > state.commandedTime + kRapidUse) {
    orderedMove = false;
    state.cancelRotate = false;
    state.commandedTime = t;
    if (state.attackFinished && !state.turning && playerBody()) {
      stopRoutine("RotateTowards");
      startRoutine("RotateTowards", RotateTowards(playerBody()->position(), 10, 2, false));
    }
    if (followPlayer) {
      sayOneOf(stayFx1, stayFx2);
      state.startPosition = object().position();
      followPlayer = false;
    } else {
      sayOneOf(followFx1, followFx2);
      followPlayer = true;
    }
  }
  // 2. The joke counter: jokeActivate + 1 uses, each within 0.5 s of the last.
  if (!jokeFx.empty() && factionNum == 1 && followOnUse) {
    if (state.jokeCount == 0) state.talkedTime = t;
    if (t < state.talkedTime + kRapidUse) {
      state.talkedTime = t;
      ++state.jokeCount;
      if (state.jokeCount <= jokeActivate) return;
      const ClipName& joke = jokeFx2.empty() || random().value() > 0.5f ? jokeFx : jokeFx2;
      Say(joke, random().range(0.94f, 1.0f), true);
      state.jokePlaying = t;
    }
    state.jokeCount = 0;
  }
}

bool AI::jokeIsPlaying() const {
  if (jokeFx.empty()) return false;
  return !(state.jokePlaying + float(eng::clips::get(jokeFx)->length()) < now());
}

bool AI::sayOneOf(const ClipName& first, const ClipName& second) {
  if ((first.empty() && second.empty()) || jokeIsPlaying()) return false;
  const ClipName& pick = random().value() > 0.5f ? first : second;
  // A pair with one line set always says that one.
  Say(pick.empty() ? (first.empty() ? second : first) : pick, random().range(0.94f, 1.0f), true);
  return true;
}

// A line goes to the runtime's audio hook when one is installed (it then
// owns playback, and tests read what would have been heard), else it plays
// on the NPC's own voice source.
void AI::Say(const std::string& clip, float pitch, bool spatial) {
  if (clip.empty()) return;
  if (runtime().service<AudioHooks>()) {
    SoundPlay s;
    s.clip = clip;
    s.position = object().position();
    s.volume = vocalVol;
    s.pitch = pitch;
    s.spatialBlend = spatial ? 1.0f : 0.0f;
    s.maxDistance = 40;
    s.source = "vocalFx";
    playSound(runtime(), s);
    return;
  }
  eng::AudioSource* voice = vocalFx.get();
  if (!voice) return;
  voice->clip = eng::clips::get(clip);
  voice->pitch = pitch;
  voice->spatialBlend = spatial ? 1.0f : 0.0f;
  voice->Play();
}

void AI::GoToPosition(eng::Vec3 position, bool runToPos) {
  orderedMove = runToPos;
  state.cancelRotate = true;
  state.startPosition = position;
}

void AI::ChangeFaction(int factionChange) {
  state.target.reset();
  state.TargetAIComponent.reset();
  factionNum = factionChange;
}

void AI::StopResumeAI() {
  if (state.stopped) {
    runSpeed = state.newRun;
    setAgentSpeed(state.newRun);
    walkSpeed = state.newWalk;
    state.stopped = false;
  } else {
    runSpeed = walkSpeed = 0;
    state.stopped = true;
  }
}

void AI::StopAI() {
  runSpeed = walkSpeed = 0;
  state.stopped = true;
}

void AI::ResumeAIManual() {
  state.newRun = runSpeed = 3.5f;
  setAgentSpeed(3.5f);
  state.newWalk = walkSpeed = 2;
}

namespace {
// Speeds from the scene are never negative: a negative one is reported and
// taken as standing still.
float speedArgument(const AI& ai, const char* op, float v) {
  if (v >= 0) return v;
  eng::log::warning("AI on \"{}\": {}({}) is a negative speed; 0 is used", ai.object().name(), op, v);
  return 0;
}
}  // namespace

void AI::ResumeAISelect(float NewRunSpeed) {
  const float run = speedArgument(*this, "ResumeAISelect", NewRunSpeed);
  state.newRun = runSpeed = run;
  setAgentSpeed(run);
  // The walk is 1.5 m/s under the run, but never backwards.
  state.newWalk = walkSpeed = std::max(0.0f, run - 1.5f);
}

void AI::AISelectRunSpeed(float NewRunSpeed) {
  const float run = speedArgument(*this, "AISelectRunSpeed", NewRunSpeed);
  state.newRun = runSpeed = run;
  setAgentSpeed(run);
}

void AI::AISelectWalkSpeed(float NewWalkSpeed) {
  state.newWalk = walkSpeed = speedArgument(*this, "AISelectWalkSpeed", NewWalkSpeed);
}

void AI::ChangeAttackRange(float NewRange) { attackRange = NewRange; }
void AI::NeutralBeahavior() { NeutralBehavior = !NeutralBehavior; }
void AI::FollowPlayer() { followPlayer = !followPlayer; }
void AI::WalkPatrol() { walkOnPatrol = !walkOnPatrol; }
void AI::StandSoundsToggle() { StandSounds = !StandSounds; }
void AI::PatrolSoundsToggle() { PatrolSounds = !PatrolSounds; }
void AI::ChangePickNextDestDist(float NewPickNextDestDist) { pickNextDestDist = NewPickNextDestDist; }

void AI::ChangeAnimController() {
  if (AnimControllerBackup.empty() || AnimControllerNew.empty()) return;
  if (state.ToggleAnimControllerNew) {
    setController(AnimControllerNew);
    state.ToggleAnimControllerNew = false;
  } else {
    setController(AnimControllerBackup);
    state.ToggleAnimControllerNew = true;
  }
}

void AI::InitializeAnim() {
  if (state.animInit || state.animInitialized) {
    state.animInit = false;
  } else {
    state.animInit = true;
    state.animInitialized = true;
  }
}

}  // namespace game

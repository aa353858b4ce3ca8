#pragma once
// Components that write what happens to them into one shared trace.
#include <string>
#include <vector>

#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneEvent.h"

namespace eng::test {

std::vector<std::string>& trace();

// A designer struct: a call at a time.
struct TimedCall {
  float time = 1;
  std::string note = "none";
  SceneEvent event;
  Ref<SceneObject> where;
  static void describe(RecordBuilder<TimedCall>& r) {
    r.name("TimedCall")
        .field("time", &TimedCall::time)
        .field("note", &TimedCall::note)
        .field("event", &TimedCall::event)
        .field("where", &TimedCall::where);
  }
};

// Records every hook as "<label>.<hook>".
class Recorder : public SceneComponent {
 public:
  std::string label = "r";
  int hits = 0;
  float lastFloat = 0;
  std::string lastText;
  Ref<SceneObject> buddy;
  Ref<Recorder> buddyRecorder;
  SceneEvent onPoke;
  std::vector<int> numbers;
  std::vector<TimedCall> timeline;
  TimedCall single;

  void awake() override { trace().push_back(label + ".awake"); }
  void onEnable() override { trace().push_back(label + ".onEnable"); }
  void start() override { trace().push_back(label + ".start"); }
  void fixedUpdate() override { trace().push_back(label + ".fixedUpdate"); }
  void update() override { trace().push_back(label + ".update"); }
  void lateUpdate() override { trace().push_back(label + ".lateUpdate"); }
  void onDisable() override { trace().push_back(label + ".onDisable"); }
  void onDestroy() override { trace().push_back(label + ".onDestroy"); }

  void Hit() { ++hits; }
  void HitWith(float amount) {
    ++hits;
    lastFloat = amount;
  }
  void Say(const std::string& text) { lastText = text; }
  void Poke() { onPoke.invoke(); }
};

// Fields with declared limits, as the loader checks them.
struct Span {
  float seconds = 1;
  static void describe(RecordBuilder<Span>& r) { r.name("Span").field("seconds", &Span::seconds).range(0, 60); }
};
class Limited : public SceneComponent {
 public:
  float radius = 0.5f;  // range 0.01..10
  float volume = 1;     // clamped to 0..1
  int count = 0;        // range 0..100
  uint8_t small = 0;    // its type's range
  unsigned layers = 0;  // its type's range
  Vec3 extent{1, 1, 1}; // range 0..1000 per component
  std::string mode = "walk";  // walk or run
  std::vector<int> steps;     // at most 4, each 0..100 and at most count (its own check)
  Span span;
};

// Runs early, to show execution order per class.
class EarlyRecorder : public Recorder {};

}  // namespace eng::test

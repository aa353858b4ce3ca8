// Messages by name, SceneEvents and the type registry behind them.
#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "TestComponents.h"

using namespace eng;
using namespace eng::test;

namespace {
// Checks how calls addressed by name reach component methods, either sent to an object or stored
// in a SceneEvent, and what the type registry knows about those methods. A message goes to the
// components of an object, matches registered operations by name and argument, and returns how
// many handlers ran. Methods become reachable through the registration macro, which is why the
// helper component below is registered too. Recorder fields show what arrived, and the fixture's
// log shows what was reported as an error.
class Messages : public ::testing::Test, public SceneFixture {
 protected:
  void SetUp() override { trace().clear(); }
};

// Deactivates its own object when hit, to show receivers are snapshotted.
class SelfDisabler : public SceneComponent {
 public:
  int hits = 0;
  // Counts before it deactivates, and so changes the object's state while the message is still
  // being delivered.
  void Hit() {
    ++hits;
    object().setActive(false);
  }
};
}  // namespace

// Makes the method reachable under the name "Hit"; messages look operations up by name.
ENG_COMPONENT(SelfDisabler) { t.op("Hit", &SelfDisabler::Hit); }

TEST_F(Messages, ReachHandlersWithAndWithoutTheArgument) {
  SceneObject* o = create("o");
  auto* r = o->addComponent<Recorder>();
  // With an argument both overloads run, so the count is 2; the one without a parameter ignores
  // the value.
  EXPECT_EQ(o->sendMessage("Hit", Value::fromFloat(2.5)), 2);  // Hit() and Hit(float)
  EXPECT_EQ(r->hits, 2);
  EXPECT_FLOAT_EQ(r->lastFloat, 2.5f);
  EXPECT_EQ(o->sendMessage("Hit"), 1);  // only Hit()
  EXPECT_EQ(r->hits, 3);
}

TEST_F(Messages, UpwardsReachTheAncestorsToo) {
  SceneObject* root = create("root");
  SceneObject* mid = create("mid", root);
  SceneObject* leaf = create("leaf", mid);
  auto* rr = root->addComponent<Recorder>();
  auto* rl = leaf->addComponent<Recorder>();
  // The walk starts at the leaf itself and passes mid, which has no components, without stopping
  // there.
  leaf->sendMessageUpwards("ApplyDamage", Value::fromFloat(10));
  EXPECT_EQ(rr->hits, 1);
  EXPECT_EQ(rl->hits, 1);
  EXPECT_FLOAT_EQ(rr->lastFloat, 10.0f);
  leaf->sendMessageUpwards("Hit");
  EXPECT_EQ(rr->hits, 2);
}

TEST_F(Messages, DisabledComponentsReceiveInactiveObjectsDoNot) {
  SceneObject* o = create("o");
  auto* r = o->addComponent<Recorder>();
  r->setEnabled(false);
  o->sendMessage("Hit");
  EXPECT_EQ(r->hits, 1);
  // From here on the message is not delivered, so the count stays at 1.
  o->setActive(false);
  o->sendMessage("Hit");
  EXPECT_EQ(r->hits, 1);
}

TEST_F(Messages, AMissingReceiverIsAnErrorOnlyWhenRequired) {
  SceneObject* o = create("o");
  EXPECT_EQ(o->sendMessage("Nothing"), 0);
  EXPECT_EQ(log().countLevel(LogLevel::Error), 0);
  // Required changes only the reporting; by default a message without a receiver just returns 0.
  o->sendMessage("Nothing", Receivers::Required);
  EXPECT_TRUE(log().contains("Message \"Nothing\" sent to \"o\" has no receiver", LogLevel::Error));
}

TEST_F(Messages, ReceiversAreSnapshottedWhenSent) {
  SceneObject* o = create("o");
  // Added first, so its handler deactivates the object before the recorder's turn comes.
  auto* d = o->addComponent<SelfDisabler>();
  auto* r = o->addComponent<Recorder>();
  o->sendMessage("Hit");
  EXPECT_EQ(d->hits, 1);
  EXPECT_EQ(r->hits, 1);  // still reached after the first deactivated the object
}

TEST_F(Messages, AnArgumentThatDoesNotFitIsLoggedAndSkipped) {
  SceneObject* o = create("o");
  auto* r = o->addComponent<Recorder>();
  // The handler takes text. The integer is not converted: the call is dropped and one error
  // logged.
  o->sendMessage("Say", Value::fromInt(3));
  EXPECT_EQ(r->lastText, "");
  EXPECT_EQ(log().countLevel(LogLevel::Error), 1);
}

TEST_F(Messages, SceneEventsRunCallsInOrderSkipGoneTargetsAndThenListeners) {
  SceneObject* a = create("a");
  SceneObject* b = create("b");
  auto* ra = a->addComponent<Recorder>();
  auto* rb = b->addComponent<Recorder>();
  SceneEvent ev;
  EXPECT_TRUE(ev.empty());
  ev.invoke();  // nothing happens
  SceneEventCall c1{a, -1, "Recorder", "Say", Value::fromString("first")};
  SceneEventCall c2{b, -1, "Recorder", "Hit", {}};
  // "SceneObject" in place of a component name addresses the target object itself. This call comes
  // last so that b is still active for its Hit.
  SceneEventCall c3{b, -1, "SceneObject", "SetActive", Value::fromBool(false)};
  ev.addCall(c1);
  ev.addCall(c2);
  ev.addCall(c3);
  std::vector<std::string> order;
  // Reads the text when it runs, so "listener:first" proves that the stored calls came before the
  // listeners.
  ev.addListener([&] { order.push_back("listener:" + ra->lastText); });
  ev.invoke();
  EXPECT_EQ(ra->lastText, "first");
  EXPECT_EQ(rb->hits, 1);
  EXPECT_FALSE(b->activeSelf());
  EXPECT_EQ(order, std::vector<std::string>{"listener:first"});

  rt().destroy(b);
  step();
  int errors = log().countLevel(LogLevel::Error);
  // The call on a and the listener still run, which brings the listener's entries to two.
  ev.invoke();  // b is gone: its calls are skipped quietly
  EXPECT_EQ(log().countLevel(LogLevel::Error), errors);
  EXPECT_EQ(order.size(), 2u);
}

TEST_F(Messages, TheRegistryDescribesFieldsDefaultsAndOperations) {
  const TypeInfo* t = types::find("Recorder");
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->field("label"), nullptr);
  EXPECT_EQ(t->field("label")->kind, ValueKind::String);
  EXPECT_EQ(t->field("buddyRecorder")->kind, ValueKind::Component);
  EXPECT_EQ(t->field("numbers")->kind, ValueKind::List);
  EXPECT_EQ(t->field("numbers")->elementKind, ValueKind::Int);
  auto defaults = t->defaults();
  ASSERT_FALSE(defaults.empty());
  // Defaults are listed with the first registered field in front, holding the value a new
  // component starts with.
  EXPECT_EQ(defaults[0].first, "label");
  EXPECT_EQ(defaults[0].second.s, "r");
  // The second argument is the number of parameters: 0 finds Hit(), 1 finds Hit(float), and there
  // is none with 2.
  EXPECT_NE(t->operation("Hit", 0), nullptr);
  EXPECT_NE(t->operation("Hit", 1), nullptr);
  EXPECT_EQ(t->operation("Hit", 2), nullptr);
  // A derived type inherits what its base registered.
  const TypeInfo* e = types::find("EarlyRecorder");
  ASSERT_NE(e, nullptr);
  EXPECT_NE(e->field("label"), nullptr);
  // Lower values run earlier; recorders without a value of their own come after this one.
  EXPECT_EQ(e->executionOrder, -100);
  // Components can be added by type name.
  SceneObject* o = create("o");
  EXPECT_NE(o->addComponent("Recorder"), nullptr);
  // An unknown type name gives null and adds nothing.
  EXPECT_EQ(o->addComponent("Nope"), nullptr);
}

// The object and component lifecycle: hook order, activation, destroy,
// handles, instantiate, class-wide registrations.
#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "TestComponents.h"
#include "platform/scene/Registration.h"

using namespace eng;
using namespace eng::test;

namespace {
// Checks the scene runtime by recording which component hooks run and in what order, and by
// testing handles, parenting, lookups and copies. A test builds a few objects, attaches recorders
// that append "label.hook" entries to one shared trace, advances the runtime a frame at a time,
// then compares the trace with an exact list. Adding a component already produces entries, so
// tests that care only about later frames clear the trace first. Destruction completes at the end
// of a frame, which is why those tests step before they check that things are gone.
class Lifecycle : public ::testing::Test, public SceneFixture {
 protected:
  void SetUp() override { trace().clear(); }
  // The label is assigned only after addComponent returns. On an active object awake and onEnable
  // have run by then and are traced under the default "r"; under an inactive parent they run later
  // and carry the given label.
  Recorder* rec(SceneObject* o, const std::string& label) {
    auto* r = o->addComponent<Recorder>();
    r->label = label;
    return r;
  }
  // Keeps the entries that end in the given hook, in trace order. Pass the leading dot: ".update"
  // matches "a.update" but not "a.fixedUpdate". The size test comes first because the unsigned
  // subtraction would wrap for an entry shorter than the hook.
  static std::vector<std::string> only(const std::string& hook) {
    std::vector<std::string> out;
    for (auto& t : trace())
      if (t.size() > hook.size() && t.compare(t.size() - hook.size(), hook.size(), hook) == 0) out.push_back(t);
    return out;
  }
};
}  // namespace

TEST_F(Lifecycle, PhasesRunInOrderAndStartComesBeforeTheFirstUpdate) {
  SceneObject* o = create("o");
  rec(o, "a");
  trace().clear();
  step();
  std::vector<std::string> expected = {"a.start", "a.fixedUpdate", "a.update", "a.lateUpdate"};
  EXPECT_EQ(trace(), expected);
  // The second frame shows that start does not run again.
  trace().clear();
  step();
  expected = {"a.fixedUpdate", "a.update", "a.lateUpdate"};
  EXPECT_EQ(trace(), expected);
}

TEST_F(Lifecycle, AwakeAndOnEnableRunWhenAddedToAnActiveObject) {
  SceneObject* o = create("o");
  rec(o, "a");
  std::vector<std::string> expected = {"r.awake", "r.onEnable"};  // label set after addComponent returns
  EXPECT_EQ(trace(), expected);
}

TEST_F(Lifecycle, ExecutionOrderPerClassThenCreationOrder) {
  SceneObject* o = create("o");
  rec(o, "late1");
  // This class is registered with execution order -100, so it runs first although it was added
  // second. The two plain recorders tie and fall back to the order they were added in.
  auto* e = o->addComponent<EarlyRecorder>();
  e->label = "early";
  rec(o, "late2");
  trace().clear();
  step();
  std::vector<std::string> expected = {"early.update", "late1.update", "late2.update"};
  EXPECT_EQ(only(".update"), expected);
  expected = {"early.start", "late1.start", "late2.start"};
  EXPECT_EQ(only(".start"), expected);
}

TEST_F(Lifecycle, InactiveObjectsAwakeOnFirstActivation) {
  SceneObject* parent = create("parent");
  // The child's own active flag is never touched; the inactive parent alone holds back its awake.
  parent->setActive(false);
  SceneObject* child = create("child", parent);
  rec(child, "c");
  EXPECT_TRUE(trace().empty());
  EXPECT_FALSE(child->activeInHierarchy());
  parent->setActive(true);
  std::vector<std::string> expected = {"c.awake", "c.onEnable"};
  EXPECT_EQ(trace(), expected);
  trace().clear();
  parent->setActive(false);
  parent->setActive(true);
  expected = {"c.onDisable", "c.onEnable"};  // awake only once
  EXPECT_EQ(trace(), expected);
}

TEST_F(Lifecycle, EveryAwakeOfABatchRunsBeforeAnyOnEnable) {
  SceneObject* root = create("root");
  root->setActive(false);
  // Both children are created under an inactive root, so no hook runs until the root is activated
  // and takes them as one batch.
  rec(create("a", root), "a");
  rec(create("b", root), "b");
  trace().clear();
  root->setActive(true);
  std::vector<std::string> expected = {"a.awake", "b.awake", "a.onEnable", "b.onEnable"};
  EXPECT_EQ(trace(), expected);
}

TEST_F(Lifecycle, EnableIsSynchronousAndStartWaitsForTheNextFrame) {
  SceneObject* o = create("o");
  Recorder* a = rec(o, "a");
  // Uses up a's start, so the toggle below can show that enabling again does not bring a second
  // one.
  step();
  a->setEnabled(false);
  a->setEnabled(true);
  trace().clear();
  Recorder* b = rec(o, "b");
  b->setEnabled(false);
  std::vector<std::string> expected = {"r.awake", "r.onEnable", "b.onDisable"};
  EXPECT_EQ(trace(), expected);
  trace().clear();
  step();
  EXPECT_TRUE(only(".start").empty());  // b is disabled, a started long ago
  // The start that was held back while b was disabled runs in the first frame after it is enabled.
  b->setEnabled(true);
  step();
  expected = {"b.start"};
  EXPECT_EQ(only(".start"), expected);
}

TEST_F(Lifecycle, DestroyIsDeferredAndDisableComesBeforeDestroy) {
  SceneObject* o = create("o");
  rec(o, "a");
  SceneObject* child = create("child", o);
  rec(child, "c");
  step();
  // Handles are taken before the destroy; the raw pointers must not be followed once the frame has
  // ended.
  Ref<SceneObject> ref(o);
  Ref<SceneObject> childRef(child);
  trace().clear();
  // Only the parent is named, but the child goes with it in the same frame.
  rt().destroy(o);
  EXPECT_TRUE(ref);  // still there until the end of the frame
  EXPECT_TRUE(o->destroyed());
  step();
  EXPECT_FALSE(ref);
  EXPECT_FALSE(childRef);
  EXPECT_EQ(ref.get(), nullptr);
  std::vector<std::string> expected = {"a.fixedUpdate", "a.update", "c.fixedUpdate", "c.update", "a.lateUpdate",
                                       "c.lateUpdate", "a.onDisable", "c.onDisable", "a.onDestroy", "c.onDestroy"};
  // The frame still ran for them; then disable before destroy, for all.
  std::vector<std::string> got = trace();
  // The first six entries are sorted on both sides because the test does not fix how the two
  // objects' updates interleave. The last four stay unsorted, so their order does count.
  std::sort(expected.begin(), expected.begin() + 6);
  // The min keeps the iterator inside a trace that came out shorter than six entries.
  std::sort(got.begin(), got.begin() + std::min<size_t>(6, got.size()));
  EXPECT_EQ(got, expected);
}

TEST_F(Lifecycle, DestroyingAComponentLeavesTheObject) {
  SceneObject* o = create("o");
  Recorder* a = rec(o, "a");
  Ref<Recorder> ra(a);
  rt().destroy(a);
  EXPECT_EQ(o->getComponent<Recorder>(), nullptr);  // gone for lookups at once
  step();
  EXPECT_FALSE(ra);
  EXPECT_TRUE(o->components().empty());
}

TEST_F(Lifecycle, HandlesReadNoneOnlyForTheDestroyedThing) {
  SceneObject* a = create("a");
  Ref<SceneObject> ra(a);
  rt().destroy(a);
  step();
  SceneObject* b = create("b");  // may reuse the slot
  Ref<SceneObject> rb(b);
  EXPECT_FALSE(ra);
  EXPECT_TRUE(rb);
  // Even if b took over a's slot, the old handle must neither resolve to b nor compare equal to
  // it.
  EXPECT_FALSE(ra == rb);
  EXPECT_TRUE(ra == nullptr);
}

TEST_F(Lifecycle, ReparentingKeepsOrResetsTheWorldPlacement) {
  SceneObject* p = create("p");
  p->setPosition({10, 0, 0});
  p->setRotation(Quat::euler(0, 90, 0));
  SceneObject* c = create("c");
  c->setPosition({10, 0, 5});
  // With true the world position is kept and the local one derived. The offset from p is (0, 0,
  // 5); p's 90 degree turn maps its local +x to world -z, so the local position is (-5, 0, 0).
  c->setParent(p, true);
  EXPECT_EQ(c->position(), Vec3(10, 0, 5));
  EXPECT_EQ(c->localPosition(), Vec3(-5, 0, 0));
  SceneObject* d = create("d");
  d->setLocalPosition({0, 0, 1});
  // With false the local position is kept, so the world position changes from (0, 0, 1) to (11, 0,
  // 0).
  d->setParent(p, false);
  EXPECT_EQ(d->localPosition(), Vec3(0, 0, 1));
  EXPECT_EQ(d->position(), Vec3(11, 0, 0));  // +z of p is +x of the world
  // A parent cannot go under its own child.
  p->setParent(c);
  // c has been a child of p since the first setParent, so the request would close a loop. It is
  // refused with an error and p stays a root.
  EXPECT_EQ(p->parent(), nullptr);
  EXPECT_TRUE(log().contains("Cannot parent \"p\" under its own descendant \"c\"", LogLevel::Error));
}

TEST_F(Lifecycle, ScaleAndRotationComposeDownTheHierarchy) {
  SceneObject* p = create("p");
  p->setLocalScale({2, 2, 2});
  p->setLocalRotation(Quat::euler(0, 90, 0));
  SceneObject* c = create("c", p);
  c->setLocalPosition({0, 0, 1});
  // Scale applies before rotation: (0, 0, 1) doubles to (0, 0, 2), and the 90 degree turn carries
  // it to (2, 0, 0). The inverse below undoes both steps.
  EXPECT_EQ(c->position(), Vec3(2, 0, 0));
  EXPECT_EQ(c->lossyScale(), Vec3(2, 2, 2));
  EXPECT_EQ(c->forward(), Vec3(1, 0, 0));
  EXPECT_EQ(p->inverseTransformPoint(c->position()), Vec3(0, 0, 1));
  // Moving only the parent must raise the child's version too, since the child's world placement
  // changes with it.
  uint64_t v = c->transformVersion();
  p->setPosition({1, 0, 0});
  EXPECT_GT(c->transformVersion(), v);
}

TEST_F(Lifecycle, FindByNameTagAndPathSeesActiveObjectsOnly) {
  SceneObject* a = create("Door");
  a->setTag("Usable");
  SceneObject* child = create("Handle", a);
  SceneObject* hidden = create("Hidden");
  hidden->setActive(false);
  EXPECT_EQ(rt().find("Door"), a);
  EXPECT_EQ(rt().find("Door/Handle"), child);
  EXPECT_EQ(rt().find("Hidden"), nullptr);
  EXPECT_EQ(rt().findWithTag("Usable"), a);
  EXPECT_EQ(a->find("Handle"), child);
  // Objects whose tag was never set are found under "Untagged".
  EXPECT_EQ(rt().findAllWithTag("Untagged").size(), 1u);  // Handle; Hidden is inactive
}

TEST_F(Lifecycle, LayersOutsideTheRangeAreRefused) {
  SceneObject* o = create("o");
  // Valid layers are 0 to 31. Each of the two bad values below logs one error and leaves 13 in
  // place.
  o->setLayer(13);
  o->setLayer(32);
  o->setLayer(-1);
  EXPECT_EQ(o->layer(), 13);
  EXPECT_EQ(log().countLevel(LogLevel::Error), 2);
}

TEST_F(Lifecycle, InstantiateCopiesFieldsAndRemapsInternalReferences) {
  // Not under the copied root, so a reference to it must stay as it is.
  SceneObject* outside = create("outside");
  SceneObject* root = create("enemy");
  SceneObject* gun = create("gun", root);
  Recorder* r = rec(root, "root");
  Recorder* g = rec(gun, "gun");
  r->buddy = gun;
  r->buddyRecorder = g;
  g->buddy = outside;
  r->numbers = {1, 2, 3};
  SceneEventCall call;
  call.target = gun;
  call.component = "Recorder";
  call.operation = "Hit";
  r->onPoke.addCall(call);
  // The recorders above traced onEnable as "r.onEnable", so a "gun.onEnable" after this point can
  // only come from the copy. It also shows that fields are copied before the hooks run.
  trace().clear();

  SceneObject* copy = rt().instantiate(root, Vec3{5, 0, 0}, Quat::identity());
  ASSERT_NE(copy, nullptr);
  SceneObject* copyGun = copy->find("gun");
  ASSERT_NE(copyGun, nullptr);
  auto* cr = copy->getComponent<Recorder>();
  auto* cg = copyGun->getComponent<Recorder>();
  EXPECT_EQ(cr->label, "root");
  EXPECT_EQ(cr->buddy.get(), copyGun);      // inside: the copy
  EXPECT_EQ(cr->buddyRecorder.get(), cg);
  EXPECT_EQ(cg->buddy.get(), outside);      // outside: unchanged
  EXPECT_EQ(cr->numbers, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(copy->position(), Vec3(5, 0, 0));
  // The stored call was remapped along with the references: it hits the copied gun and leaves the
  // first one at 0.
  cr->Poke();
  EXPECT_EQ(cg->hits, 1);
  EXPECT_EQ(g->hits, 0);
  // The copy's hooks ran as for any new object.
  EXPECT_NE(std::find(trace().begin(), trace().end(), "gun.onEnable"), trace().end());
}

TEST_F(Lifecycle, ComponentsAddedAndRemovedDuringAFrameTakeEffectCleanly) {
  SceneObject* o = create("o");
  rec(o, "a");
  step();
  trace().clear();
  rec(o, "b");
  // Index 0 is a, the first one added. It is only marked here and leaves at the end of the next
  // frame.
  rt().destroy(o->getComponents<Recorder>()[0]);
  step();
  // The destroyed one still has this frame; the new one starts and updates.
  std::vector<std::string> expected = {"a.update", "b.update"};
  EXPECT_EQ(only(".update"), expected);
  trace().clear();
  step();
  expected = {"b.update"};
  EXPECT_EQ(only(".update"), expected);
}

namespace {
struct Boss : SceneComponent {};
}  // namespace

TEST_F(Lifecycle, ClassWideRegistrationFirstLiveAndLastWins) {
  // Two registrations for the same class, one per rule: one keeps its first live holder, the other
  // is replaced by each newcomer.
  ClassInstance<Boss> first, last;
  SceneObject* a = create("a");
  SceneObject* b = create("b");
  Boss* ba = a->addComponent<Boss>();
  Boss* bb = b->addComponent<Boss>();
  EXPECT_TRUE(first.registerIfNone(ba));
  EXPECT_FALSE(first.registerIfNone(bb));
  last.registerLast(ba);
  last.registerLast(bb);
  EXPECT_EQ(first.get(), ba);
  EXPECT_EQ(last.get(), bb);
  rt().destroy(a);
  step();
  // A registration whose object was destroyed counts as none.
  EXPECT_EQ(first.get(), nullptr);
  // With the first holder gone the place is free, so the component refused above is now accepted.
  EXPECT_TRUE(first.registerIfNone(bb));
  EXPECT_EQ(first.get(), bb);
  first.reset();
  EXPECT_EQ(first.get(), nullptr);
}

// The runtime's journal of moved objects: what a consumer draining it sees.
#include <gtest/gtest.h>

#include <algorithm>

#include "SceneFixture.h"

using namespace eng;
using namespace eng::test;

namespace {
class MoveJournal : public ::testing::Test, public SceneFixture {
 protected:
  std::vector<std::string> drain() {
    std::vector<std::string> names;
    rt().drainMovedObjects([&](SceneObject& o) { names.push_back(o.name()); });
    return names;
  }
};
}  // namespace

TEST_F(MoveJournal, NothingIsRecordedUntilAConsumerAsks) {
  SceneObject* a = create("a");
  bool wasTracking = rt().tracksMovedObjects();
  rt().trackMovedObjects(false);
  a->setPosition({1, 0, 0});
  EXPECT_TRUE(drain().empty());
  rt().trackMovedObjects(wasTracking);
}

TEST_F(MoveJournal, EachMovedObjectIsListedOnceWithTheChildrenOfAMovedParent) {
  SceneObject* parent = create("parent");
  SceneObject* child = create("child");
  SceneObject* still = create("still");
  child->setParent(parent);
  rt().trackMovedObjects(true);
  drain();

  child->setLocalPosition({0, 1, 0});
  parent->setPosition({1, 0, 0});
  parent->setRotation(Quat::euler({0, 90, 0}));
  parent->setLocalScale({2, 2, 2});
  std::vector<std::string> expected = {"child", "parent"};
  EXPECT_EQ(drain(), expected);
  EXPECT_TRUE(drain().empty());  // drained: listed again only when moved again

  parent->translate({0, 0, 1});
  expected = {"parent", "child"};
  EXPECT_EQ(drain(), expected);
  (void)still;
}

TEST_F(MoveJournal, DestroyedObjectsAreNeverHandedOut) {
  SceneObject* parent = create("parent");
  SceneObject* child = create("child");
  SceneObject* other = create("other");
  child->setParent(parent);
  rt().trackMovedObjects(true);
  drain();

  parent->setPosition({3, 0, 0});  // lists parent and child
  other->setPosition({0, 3, 0});
  rt().destroy(parent);
  step();  // frees parent and child
  std::vector<std::string> expected = {"other"};
  EXPECT_EQ(drain(), expected);

  // A consumer that moves objects while draining sees them in the next drain.
  std::vector<std::string> seen;
  other->setPosition({0, 4, 0});
  rt().drainMovedObjects([&](SceneObject& o) {
    seen.push_back(o.name());
    o.setPosition({0, 5, 0});
  });
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(drain(), expected);
}

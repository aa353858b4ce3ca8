// NPCs open doors by walking into the volume before them.
#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "interaction/AiOPenDoorFX.h"
#include "interaction/Doors.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"

using namespace eng;
using namespace game;

namespace {

struct DoorVolume : eng::test::SceneFixture {
  DoorScriptFX* door = nullptr;
  AudioSource* audio = nullptr;
  // The door and the volume are separate objects, joined only by DoorScriptFXComponent. The door
  // has its own audio source, so the tests can count locked sounds there.
  DoorVolume() {
    SceneObject* leaf = create("Door");
    audio = leaf->addComponent<AudioSource>();
    audio->playOnAwake = false;
    door = leaf->addComponent<DoorScriptFX>();
    door->myAudioSource = Ref<AudioSource>(audio);
    door->lockedDoorSound = clips::define("ai_door_locked_test", 0.5);
    door->openingTime = 0;
    SceneObject* v = create("Volume");
    v->setPosition({0, 1, 0});
    auto* box = v->addComponent<BoxCollider>();
    box->size = {2, 2, 2};
    box->isTrigger = true;
    v->addComponent<AiOPenDoorFX>()->DoorScriptFXComponent = door;
    physics(rt()).syncTransforms();
  }
  // Body parts walking in together, as an NPC's limbs do.
  void partsEnter(int n, const char* tag = "Flesh", float z = 0) {
    for (int i = 0; i < n; ++i) {
      SceneObject* p = create("Part");
      p->setTag(tag);
      // Three parts stand at x -0.3, 0 and 0.3, each 0.2 wide, so they do not touch each other.
      // The volume reaches from -1 to 1, which also holds a fourth part at 0.6.
      p->setPosition({0.3f * float(i) - 0.3f, 1, z});
      p->addComponent<BoxCollider>()->size = {0.2f, 0.2f, 0.2f};
      p->addComponent<RigidBody>()->isKinematic = true;
    }
    step(2);
  }
};

}  // namespace

TEST(AiOPenDoorFX, BodyPartsOpenAClosedDoorOnceAndNeverCloseIt) {
  DoorVolume w;
  // Other bodies in the volume must not use the door: only the tag differs from the next call.
  w.partsEnter(3, "Untagged");
  EXPECT_FALSE(w.door->open);
  w.partsEnter(3);
  EXPECT_TRUE(w.door->open);  // three parts in one step: one use, not three
  // At z 0.5 the new parts are still inside the volume but clear of the earlier ones, which were
  // never removed.
  w.partsEnter(3, "Flesh", 0.5f);
  EXPECT_TRUE(w.door->open);  // already open: left alone
}

TEST(AiOPenDoorFX, ALockedDoorRattlesOncePerFrameOfArrivingParts) {
  DoorVolume w;
  w.door->isLocked = true;
  w.partsEnter(4);
  EXPECT_FALSE(w.door->open);
  // partsEnter runs two steps, so this also shows that parts staying inside do not rattle the door
  // again.
  EXPECT_EQ(w.audio->oneShotCount(), 1);
}

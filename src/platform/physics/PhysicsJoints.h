#pragma once
// The Bullet side of joints (Joint.cpp), for the physics sources only. The
// world keeps one JointSet: each joint's constraint is made once both its
// bodies are in the world, and dropped whenever one of them leaves it or is
// rebuilt (a kinematic switch makes a new Bullet body), then remade at the
// next step.
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

namespace eng {

class Joint;
class RigidBody;
struct PhysicsWorldImpl;

struct JointSet {
  explicit JointSet(PhysicsWorldImpl& w) : world(w) {}
  ~JointSet();

  struct Entry {
    Joint* joint = nullptr;
    std::unique_ptr<btTypedConstraint> constraint;
    btRigidBody* a = nullptr;  // the bodies the constraint was made with
    btRigidBody* b = nullptr;
  };

  void add(Joint& j);
  void remove(Joint& j);
  // A Bullet body is leaving the world: its constraints go first.
  void dropBody(const btRigidBody* rb);
  // Before a step: make the missing constraints.
  void sync();
  // After a step: joints whose break force was passed.
  void checkBroken();
  bool active(const Joint& j) const;

  PhysicsWorldImpl& world;
  std::vector<std::unique_ptr<Entry>> entries;
  // Fixed step length of the last sync, for the break threshold (an impulse).
  float stepLength = 0.02f;

 private:
  btRigidBody* liveBody(const RigidBody* r) const;
  void drop(Entry& e);
  Entry* find(const Joint& j) const;
};

}  // namespace eng

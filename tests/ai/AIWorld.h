#pragma once
// Small NPC worlds on real Bullet and Detour: a floor, walls, a player with
// a capsule and a lean object, the "NPC Manager" and NPCs made the way a
// scene makes them (inactive while set up, then activated).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "SceneFixture.h"
#include "ai/AI.h"
#include "ai/CharacterDamage.h"
#include "platform/navigation/NavAgent.h"
#include "platform/navigation/NavLink.h"
#include "platform/navigation/NavMeshWorld.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/scene/AnimParams.h"
#include "platform/scene/SceneObject.h"
#include "ai/NPCRegistry.h"
#include "player/PlayerMotor.h"
#include "player/PlayerViewPublisher.h"
#include "player/PlayerWeapons.h"
#include "ai/WaypointGroup.h"
#include "weapons/WeaponBehavior.h"

namespace game::test {

constexpr int kPlayerLayer = 11;
constexpr int kBodyLayer = 13;

class AIWorld : public ::testing::Test, public eng::test::SceneFixture {
 protected:
  eng::NavMeshWorld& nav() { return rt().module<eng::NavMeshWorld>(); }
  eng::PhysicsWorld& physicsWorld() { return rt().module<eng::PhysicsWorld>(); }
  float now() { return rt().time().time(); }

  // ---- level ---------------------------------------------------------------
  // A walkable slab centred at (x, z), its top at y = 0.
  void floor(float x, float z, float sizeX, float sizeZ) { level_.addBox({x, -0.1f, z}, {sizeX, 0.2f, sizeZ}); }
  // A wall the rays see and the navmesh goes round.
  eng::SceneObject* wall(eng::Vec3 center, eng::Vec3 size) {
    eng::SceneObject* o = create("Wall");
    o->setPosition(center);
    o->addComponent<eng::BoxCollider>()->size = size;
    level_.addBox(center, size, eng::navarea::kNotWalkable);
    return o;
  }
  eng::NavLink* link(eng::Vec3 start, eng::Vec3 end, const std::string& area, const std::string& name = "Link") {
    eng::SceneObject* o = create(name);
    auto* l = o->addComponent<eng::NavLink>();
    l->start = start;
    l->end = end;
    l->area = area;
    return l;
  }
  void buildNav() {
    nav().setExtraInput(level_);
    ASSERT_TRUE(nav().build()) << log().dump();
  }
  // A 60 x 60 m floor and its navmesh.
  void plainLevel() {
    floor(0, 0, 60, 60);
    buildNav();
  }

  // ---- player --------------------------------------------------------------
  // The player standing at `feet` facing +z: a capsule of 1.8 m (so NPCs aim
  // 0.45 m up), a lean object at the head with its own collider, and a
  // weapon the NPCs may hear. The motor only carries state here.
  eng::SceneObject* player(eng::Vec3 feet = {0, 0, 0}) {
    eng::SceneObject* p = create("Player");
    p->setActive(false);
    p->setTag("Player");
    p->setLayer(kPlayerLayer);
    p->setPosition(feet);
    capsule_ = p->addComponent<eng::CharacterController>();
    capsule_->height = 1.8f;
    capsule_->radius = 0.4f;
    capsule_->center = {0, 0.9f, 0};
    motor_ = p->addComponent<PlayerMotor>();
    motor_->setEnabled(false);
    eng::SceneObject* lean = create("Lean", p);
    lean->setLayer(kPlayerLayer);
    lean->setLocalPosition({0, 1.6f, 0});
    auto* leanCol = lean->addComponent<eng::SphereCollider>();
    leanCol->radius = 0.2f;
    motor_->capsule = capsule_;
    motor_->leanObj = lean;
    motor_->leanCol = leanCol;
    eng::SceneObject* weapons = create("Weapons");
    weapons->setActive(false);
    playerWeapons_ = weapons->addComponent<PlayerWeapons>();
    weapon_ = weapons->addComponent<WeaponBehavior>();
    playerWeapons_->CurrentWeaponBehaviorComponent = weapon_;
    p->setActive(true);
    PlayerViewPublisher& view = PlayerViewPublisher::install(rt());
    view.playerObj = p;
    view.motor = motor_;
    view.weapons = playerWeapons_;
    player_ = p;
    return p;
  }
  // The player fires now (the shot NPCs may hear).
  void playerShoots(bool silent = false) {
    weapon_->silentShots = silent;
    weapon_->shootStartTime = now();
  }

  // ---- NPC Manager ------------------------------------------------------------
  NPCRegistry* manager() {
    eng::SceneObject* m = create("NPC Manager");
    m->setActive(false);
    registry_ = m->addComponent<NPCRegistry>();
    if (player_) registry_->playerObj = player_;
    m->setActive(true);
    return registry_;
  }

  // ---- NPCs -------------------------------------------------------------------
  // An NPC at `feet` facing `yaw`, with an agent, a body collider on the
  // body-part layer, a damage component and animation parameters; `setup`
  // runs before it is activated, as scene fields would be set.
  AI* npc(const std::string& name, eng::Vec3 feet, const std::function<void(AI&)>& setup = {}, float yaw = 0) {
    eng::SceneObject* o = create(name);
    o->setActive(false);
    o->setPosition(feet);
    o->setEulerAngles({0, yaw, 0});
    o->addComponent<eng::NavAgent>();
    o->addComponent<CharacterDamage>();
    o->addComponent<eng::AnimParams>();
    eng::SceneObject* body = create("Body", o);
    body->setLayer(kBodyLayer);
    body->setTag("Flesh");
    auto* col = body->addComponent<eng::CapsuleCollider>();
    col->radius = 0.4f;
    col->height = 1.8f;
    col->center = {0, 0.9f, 0};
    AI* ai = o->addComponent<AI>();
    ai->AiSearchMask = eng::kAllLayers;
    ai->PatrolSounds = ai->StandSounds = false;
    if (setup) setup(*ai);
    o->setActive(true);
    return ai;
  }
  // A route of waypoints at `points`, listed in order.
  WaypointGroup* route(const std::string& name, const std::vector<eng::Vec3>& points) {
    eng::SceneObject* o = create(name);
    auto* g = o->addComponent<WaypointGroup>();
    for (size_t i = 0; i < points.size(); ++i) {
      eng::SceneObject* w = create(name + " " + std::to_string(i + 1), o);
      w->setPosition(points[i]);
    }
    g->RebuildWaypoints();
    return g;
  }

  // ---- running ----------------------------------------------------------------
  template <class F>
  bool runUntil(F done, double seconds) {
    const double end = rt().time().unscaledTime() + seconds;
    while (rt().time().unscaledTime() < end) {
      step();
      if (done()) return true;
    }
    return false;
  }
  // Log lines that contain `part`.
  int said(std::string_view part) {
    int n = 0;
    for (const auto& l : log().lines())
      if (l.text.find(part) != std::string::npos) ++n;
    return n;
  }
  int running(AI* ai, const char* routine) { return rt().routines().countRunning(ai, routine); }
  static float flat(eng::Vec3 a, eng::Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

  eng::NavMeshInput level_;
  eng::SceneObject* player_ = nullptr;
  eng::CharacterController* capsule_ = nullptr;
  PlayerMotor* motor_ = nullptr;
  PlayerWeapons* playerWeapons_ = nullptr;
  WeaponBehavior* weapon_ = nullptr;
  NPCRegistry* registry_ = nullptr;
};

}  // namespace game::test

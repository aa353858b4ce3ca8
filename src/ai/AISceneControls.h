#pragma once
// Small components a level designer steers groups of NPCs with, from
// SceneEvents, cutscene entries and triggers:
//   AICallsChange    one command applied to every NPC of a list
//   AIApplyDamage    damage to every NPC of a list, from nobody
//   AiEnemyList      an event once every listed enemy is dead
//   AiEnemySpawnList the same for the NPCs standing on spawn points
//   AIOnContact      events when one NPC's own collider enters or leaves a trigger
// (NPCs opening doors live with the doors, in interaction/.)
#include <vector>

#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"
#include "platform/scene/SceneEvent.h"

namespace game {

class AI;
class CharacterDamage;
class NPCSpawner;

class AICallsChange : public eng::SceneComponent {
 public:
  std::vector<eng::Ref<AI>> AIList;  // the NPCs the commands apply to
  bool stopped = false;              // the group's stop/resume state
  bool RestoreSpeedManual = false;   // write newRun/newWalk into each NPC before stop/resume
  float newRun = 3.5f;               // [m/s, >= 0]
  float newWalk = 2;                 // [m/s, >= 0]

  void FollowPlayer();
  void HuntPlayer();
  void ChangeWayPoint();
  void RemoveWayPoint();
  void StopAIAttack();
  void StopResumeAI();
  void WalkPatrol();
};

class AIApplyDamage : public eng::SceneComponent {
 public:
  std::vector<eng::Ref<CharacterDamage>> CharacterDamageList;
  float HitPoints = 100;  // the damage dealt to each

  void ChangeHitpoints();
};

// What the two enemy lists share: an event on the first frame that starts
// with no living enemy listed.
class EnemyListBase : public eng::SceneComponent {
 public:
  std::vector<eng::Ref<CharacterDamage>> CharacterDamageComponents;
  eng::SceneEvent OnDie;
  bool DieInvoked = false;

  void update() override;

 protected:
  // True while more enemies may still join the list: it does not fire then.
  virtual bool moreToCome() { return false; }
};

class AiEnemyList : public EnemyListBase {};

// The enemies of a group of spawn points: the damage components on the
// spawn points' own objects, and every NPC the spawners spawn, as they
// come. It fires once its spawners are done (their totals spawned, their
// waves over) and none of their NPCs lives.
class AiEnemySpawnList : public EnemyListBase {
 public:
  std::vector<eng::Ref<NPCSpawner>> NPCSpawnerComponent;

  void start() override;
  void update() override;

 protected:
  bool moreToCome() override;

 private:
  std::vector<eng::Ref<CharacterDamage>> seen_;  // spawned NPCs already taken in
};

class AIOnContact : public eng::SceneComponent {
 public:
  eng::Ref<AI> AIComponent;
  eng::SceneEvent OnContact1Enter, OnContact2Exit;

  void onTriggerEnter(eng::Collider& other) override;
  void onTriggerExit(eng::Collider& other) override;
};

}  // namespace game

#pragma once
// An agent that walks its object over the navmesh: our own single-agent
// steering on a Detour path corridor, so that links can be held, paused and
// crossed under game control.
//
// Each frame (in update, after the game's own updates) the agent follows its
// path corners, accelerating towards `speed` and braking to stop at the
// destination (within `stoppingDistance`), keeps clear of other agents by
// simple separation, moves its object's transform (`updatePosition`) and
// turns it towards its motion at `angularSpeed` (`updateRotation`).
//
// Links: reaching the start of a link on its path, the agent is on the link.
// With `autoTraverseOffMeshLink` on it crosses at `speed` in a straight line;
// off, it waits at the start, reporting the link, until the flag is switched
// on (it then crosses) or CompleteOffMeshLink() puts it at the end. A started
// crossing always finishes. `isStopped` pauses it everywhere, links included.
//
// Enabling snaps the agent to the mesh near its object; disabling drops its
// path and link. Moving the object's transform from outside re-places the
// agent there (and plans again to its destination).
#include <cmath>
#include <memory>
#include <vector>

#include "platform/math/Vec3.h"
#include "platform/navigation/NavMeshTypes.h"
#include "platform/scene/SceneComponent.h"

namespace eng {

class NavMeshWorld;

class NavAgent : public SceneComponent {
 public:
  // ---- settings (scene fields) -----------------------------------------------
  float speed = 3.5f;                   // top speed, also on links [m/s, >= 0]
  float angularSpeed = 120;             // turn rate [deg/s, >= 0]
  float acceleration = 8;               // speeding up and braking [m/s2, > 0]
  float stoppingDistance = 0;           // stops this far before the destination [m, >= 0]
  float radius = 0.5f;                  // for placement and separation [m, > 0]
  float height = 2;                     // for placement [m, > 0]
  bool autoTraverseOffMeshLink = true;  // cross links on arrival; off: wait at their start
  uint32_t areaMask = kAllNavAreas;     // areas walked and linked (bit = 1 << area)
  bool updatePosition = true;           // the agent moves the transform; off: it follows the transform
  bool updateRotation = true;           // the agent turns the transform towards its motion
  bool isStopped = false;               // holds the agent where it is (decelerating), also on links

  NavAgent();
  ~NavAgent() override;

  // ---- path ------------------------------------------------------------------
  // Plans at once from where the agent is to the mesh point nearest `target`.
  // True with a path: Complete, or Partial when `target` cannot be reached
  // (another island, or more than max(2 m, height) off the mesh). False, with
  // no path, when the agent is not on the mesh or no mesh is within 20 m of
  // `target`.
  bool setDestination(Vec3 target);
  // The end of the current path (the destination as projected on the mesh),
  // else the last requested destination, else the agent's position.
  Vec3 destination() const;
  void resetPath();
  bool hasPath() const;
  // Paths are computed at once: never pending.
  bool pathPending() const { return false; }
  NavPathStatus pathStatus() const;
  // Along the path to its end [m]; infinity while there is no path.
  float remainingDistance() const;
  // Corners from the agent's position to the end of its path.
  std::vector<Vec3> pathCorners() const;

  // ---- motion ----------------------------------------------------------------
  Vec3 velocity() const;         // actual, last frame [m/s]
  Vec3 desiredVelocity() const;  // what steering asked for [m/s]
  // The agent's position on the mesh (the transform's, unless updatePosition
  // is off and something else moves the transform).
  Vec3 nextPosition() const;
  // Puts the agent on the mesh nearest `position` and drops its path. False
  // when no mesh is near (the agent is then off the mesh).
  bool warp(Vec3 position);
  bool isOnNavMesh() const;

  // ---- links -----------------------------------------------------------------
  bool isOnOffMeshLink() const;
  // The link the agent is on (valid is false when not on one).
  NavLinkData currentLinkData() const;
  // Puts an agent that is on a link at the link's end; its path goes on.
  void CompleteOffMeshLink();

  // ---- scene operations --------------------------------------------------------
  void SetDestination(Vec3 target) { setDestination(target); }
  void ResetPath() { resetPath(); }
  void Warp(Vec3 position) { warp(position); }
  void SetStopped(bool stopped) { isStopped = stopped; }

  // ---- hooks -------------------------------------------------------------------
  void onEnable() override;
  void onDisable() override;
  void update() override;

  // One step of `dt` seconds; update() calls it with the frame time.
  void step(float dt);

 private:
  struct State;
  NavMeshWorld& world() const;
  void checkSettings();
  bool place(Vec3 position, bool warnWhenOff);
  bool plan();
  void dropPath();
  void leaveLink(bool atEnd);
  void stepLink(float dt);
  void stepSteering(float dt);
  void writeTransform(Vec3 facing, float dt);
  std::unique_ptr<State> s_;
};

}  // namespace eng

#pragma once
// What the level flow, the revive offer and the ad service hang on the
// player. Those subsystems install one PlayerLevelHooks service on the
// runtime; the FPSPlayer calls whichever hooks are set:
//   enabled / disabled  subscribe to and leave the save notifications,
//                       ask for an interstitial
//   firstFrame          the level-start save load
//   offerRevive         the revive offer at death (unless BlockReviveReward)
//   countDeath          the ad service's death counter
#include <functional>

namespace game {

class FPSPlayer;

struct PlayerLevelHooks {
  std::function<void(FPSPlayer&)> enabled;
  std::function<void(FPSPlayer&)> disabled;
  std::function<void(FPSPlayer&)> firstFrame;
  std::function<void(FPSPlayer&)> offerRevive;
  std::function<void(FPSPlayer&)> countDeath;
};

}  // namespace game

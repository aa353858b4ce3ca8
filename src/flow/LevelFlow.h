#pragma once
// Installs the level flow on a runtime: the player's level hooks (save
// notifications relayed to the player's events, the interstitial asked for
// at each level start, the level-start load of the scene's save slot, the
// revive offer and the death counter at death), the route of earned rewards
// to ShowGiveRewardAD, and what a save slot holds (saveSlots()).
//
// A save slot holds the state the player enters a scene with: hit points,
// the weapons carried with their ammunition and loaded rounds, the weapon
// in hand, and every field a level designer marked with SavedFields.
#include "platform/saves/SaveSlotService.h"

namespace eng {
class Runtime;
}

namespace game {

void installLevelFlow(eng::Runtime& rt);

// The runtime's save slots, created on first use, with the game's
// participants registered.
eng::SaveSlotService& saveSlots(eng::Runtime& rt);

}  // namespace game

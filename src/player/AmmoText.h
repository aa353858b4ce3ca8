#pragma once
// The HUD ammunition readout: "magazine / reserve", or the magazine count
// alone for weapons without a reserve. The weapon writes the counts each
// frame; a UI text on the same object, when present, shows the result.
#include <string>

#include "platform/scene/SceneComponent.h"

namespace game {

class AmmoText : public eng::SceneComponent {
 public:
  int magazineCount = 0;
  int reserveCount = 0;
  bool showReserve = true;
  bool textEnabled = true;  // the readout is drawn
  std::string text;         // what is drawn

  void Refresh();
  void lateUpdate() override;
};

}  // namespace game

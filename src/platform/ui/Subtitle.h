#pragma once
// Marks a HUD text as a subtitle line and names who speaks it. The line
// itself is the Text or AdvancedText on the same object (kept in the
// display language by the game's localized-text components); the speaker's
// name is a string-table entry of its own. The desktop draws subtitles in
// their own style: bottom centre, on a dark band that keeps them readable
// over any background, the speaker's name above the line.
#include <string>

#include "platform/localization/LocalizedString.h"
#include "platform/scene/SceneComponent.h"

namespace eng {

class Subtitle : public SceneComponent {
 public:
  LocalizedStringRef speaker = std::make_shared<LocalizedString>();  // ["Table", "entry"] of the name; empty: none

  // The speaker's name in the display language ("" for none).
  std::string speakerName() const;
  // The line as its text element holds it.
  std::string line() const;

  void onEnable() override;
};

}  // namespace eng

#pragma once
// Start-up components that pick the quality level from the device: by
// memory and shader level (QualityTarget), by memory alone
// (RamSetQualitySettings), or report the level already in force and let the
// scene react (QualityEvents). Level 6 is the standard tier, 7 the high one.
#include "device/DeviceReport.h"
#include "platform/scene/SceneEvent.h"

namespace game {

// What the two tier setters share: the two tiers, their events, and a report
// that hides after `waitime`.
class TierSetter : public DeviceReport {
 public:
  float waitime = 4;  // the report shows this long [s]
  int SD = 6;         // quality level of the standard tier [index into the quality table]
  eng::SceneEvent OnSD;
  int HIGH = 7;  // quality level of the high tier [index]
  eng::SceneEvent OnHIGH;

  eng::Routine HideReport();

  template <class T>
  static void describeTier(eng::TypeBuilder<T>& t) {
    DeviceReport::describeReport(t);
    t.field("waitime", &TierSetter::waitime, "the report shows this long [s]")
        .field("SD", &TierSetter::SD, "quality level of the standard tier [0..8]")
        .field("OnSD", &TierSetter::OnSD)
        .field("HIGH", &TierSetter::HIGH, "quality level of the high tier [0..8]")
        .field("OnHIGH", &TierSetter::OnHIGH)
        .routine("HideReport", &TierSetter::HideReport);
  }

 protected:
  // Shows the canvas, then applies (reports, sets, fires) the standard tier
  // below 3000 MB and the high tier when `high` holds.
  void applyTier(bool high);
};

// Below 3000 MB: SD; above 3700 MB with shader level 45 or more: HIGH.
class QualityTarget : public TierSetter {
 public:
  void onEnable() override;
  eng::Routine ApplyTier();
};

// Below 3000 MB: SD; above 5500 MB: HIGH. Also aims at 60 frames per second.
class RamSetQualitySettings : public TierSetter {
 public:
  void onEnable() override;
  eng::Routine ApplyTier();
};

// Reports the level in force on its first frame as SD or HIGH and fires the
// matching event; sets no level.
class QualityEvents : public DeviceReport {
 public:
  eng::SceneEvent OnSD;
  eng::SceneEvent OnHIGH;
  int currentLevel = 0;  // the quality level read on the first frame
  int SD = 6;
  int HIGH = 7;
  int VERYHIGH = 8;  // kept for the scenes; nothing selects it

  void start() override;
  eng::Routine Report();
};

}  // namespace game

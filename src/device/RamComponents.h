#pragma once
// Start-up components that act on the device's memory alone: a lower
// fixed-DPI resolution for small phones (RamDPIQualitySettings) and scene
// events for memory bands (RamEvents, RamFourGBSceneEvent,
// RamTwoGBSceneEvent). Each waits 0.5 s after its first frame.
#include "device/DeviceReport.h"
#include "platform/scene/SceneEvent.h"

namespace game {

// 1500..2048 MB (exclusive): level 1 DPI factor; below 1500 MB: level 2.
class RamDPIQualitySettings : public DeviceReport {
 public:
  float TwoGBRamFixedDPIFactor = 0.24f;  // fixed-DPI factor for 1500..2048 MB [(0, 10]]
  float OneRamFixedDPIFactor = 0.22f;    // fixed-DPI factor below 1500 MB [(0, 10]]

  void start() override;
  eng::Routine Apply();
};

// Above RAM2: OnRAM2; below RAM1: OnRAM1.
class RamEvents : public DeviceReport {
 public:
  int RAM1 = 3000;  // [MB]
  int RAM2 = 4000;  // [MB]
  eng::SceneEvent OnRAM2;
  eng::SceneEvent OnRAM1;

  void start() override;
  eng::Routine Apply();
};

// Above 4000 MB: OnFourGBRam.
class RamFourGBSceneEvent : public DeviceReport {
 public:
  eng::SceneEvent OnFourGBRam;

  void start() override;
  eng::Routine Apply();
};

// Below RAM: OnFourGBRam (the name is the scenes').
class RamTwoGBSceneEvent : public DeviceReport {
 public:
  eng::SceneEvent OnFourGBRam;
  int RAM = 3000;  // [MB]

  void start() override;
  eng::Routine Apply();
};

}  // namespace game

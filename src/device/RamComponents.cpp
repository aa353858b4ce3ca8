/*
 * Compares the device's memory with fixed or scene-set limits and reacts with a DPI factor or a
 * scene event. The four components follow one path: start() hides the canvas and starts Apply(),
 * which waits half a second, shows the canvas and then tests the memory. The canvas is shown even
 * when no limit matches, and the report text then stays as it was.
 */
#include "device/RamComponents.h"

namespace game {

ENG_COMPONENT(RamDPIQualitySettings) {
  DeviceReport::describeReport(t);
  t.field("TwoGBRamFixedDPIFactor", &RamDPIQualitySettings::TwoGBRamFixedDPIFactor,
          "fixed-DPI factor for 1500..2048 MB [(0, 10]]")
      .field("OneRamFixedDPIFactor", &RamDPIQualitySettings::OneRamFixedDPIFactor,
             "fixed-DPI factor below 1500 MB [(0, 10]]")
      .routine("Apply", &RamDPIQualitySettings::Apply);
}

ENG_COMPONENT(RamEvents) {
  DeviceReport::describeReport(t);
  t.field("RAM1", &RamEvents::RAM1, "below this OnRAM1 fires [MB]")
      .field("RAM2", &RamEvents::RAM2, "above this OnRAM2 fires [MB]")
      .field("OnRAM2", &RamEvents::OnRAM2)
      .field("OnRAM1", &RamEvents::OnRAM1)
      .routine("Apply", &RamEvents::Apply);
}

ENG_COMPONENT(RamFourGBSceneEvent) {
  DeviceReport::describeReport(t);
  t.field("OnFourGBRam", &RamFourGBSceneEvent::OnFourGBRam, "fires above 4000 MB")
      .routine("Apply", &RamFourGBSceneEvent::Apply);
}

ENG_COMPONENT(RamTwoGBSceneEvent) {
  DeviceReport::describeReport(t);
  t.field("OnFourGBRam", &RamTwoGBSceneEvent::OnFourGBRam, "fires below RAM")
      .field("RAM", &RamTwoGBSceneEvent::RAM, "[MB]")
      .routine("Apply", &RamTwoGBSceneEvent::Apply);
}

void RamDPIQualitySettings::start() {
  showCanvas(false);
  startRoutine("Apply", Apply());
}

eng::Routine RamDPIQualitySettings::Apply() {
  co_await eng::waitSeconds(0.5);
  showCanvas(true);
  int mb = memoryMB();
  // All limits are strict: 2047 MB takes the first factor and 1499 MB the second, while exactly
  // 1500 MB, or 2048 MB and more, leaves the DPI factor alone.
  if (mb > 1500 && mb < 2048) {
    report("mb, graphic level 1");
    setFixedDpiFactor(TwoGBRamFixedDPIFactor, "TwoGBRamFixedDPIFactor");
  }
  if (mb < 1500) {
    report("mb, graphic level 2");
    setFixedDpiFactor(OneRamFixedDPIFactor, "OneRamFixedDPIFactor");
  }
}

void RamEvents::start() {
  showCanvas(false);
  startRoutine("Apply", Apply());
}

eng::Routine RamEvents::Apply() {
  co_await eng::waitSeconds(0.5);
  showCanvas(true);
  int mb = memoryMB();
  // The two tests do not exclude each other. With the defaults 3500 MB fires neither event; if a
  // scene sets RAM1 above RAM2, memory between the two fires both, OnRAM2 first.
  if (mb > RAM2) {
    report("mb, graphic level 1");
    OnRAM2.invoke();
  }
  if (mb < RAM1) {
    report("mb, graphic level 1");
    OnRAM1.invoke();
  }
}

void RamFourGBSceneEvent::start() {
  showCanvas(false);
  startRoutine("Apply", Apply());
}

eng::Routine RamFourGBSceneEvent::Apply() {
  co_await eng::waitSeconds(0.5);
  showCanvas(true);
  // Strictly above: a device reporting 4000 MB or a little less fires nothing.
  if (memoryMB() > 4000) {
    report("mb, graphic level 1");
    OnFourGBRam.invoke();
  }
}

void RamTwoGBSceneEvent::start() {
  showCanvas(false);
  startRoutine("Apply", Apply());
}

eng::Routine RamTwoGBSceneEvent::Apply() {
  co_await eng::waitSeconds(0.5);
  showCanvas(true);
  // Here the event stands for too little memory: with the default RAM, 2999 MB fires it and 3000
  // MB does not.
  if (memoryMB() < RAM) {
    report("mb, graphic level 1");
    OnFourGBRam.invoke();
  }
}

}  // namespace game

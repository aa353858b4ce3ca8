/*
 * Chooses or reports a graphics tier shortly after start-up and fires the scene event that goes
 * with it. QualityTarget and RamSetQualitySettings each decide only whether the device counts as
 * high, then share applyTier() for the report, level and event. QualityEvents leaves the level
 * alone and reports on the one it read in start().
 */
#include "device/QualityComponents.h"

#include "platform/device/QualitySettings.h"
#include "platform/scene/Runtime.h"

namespace game {

ENG_COMPONENT(QualityTarget) {
  TierSetter::describeTier(t);
  t.routine("ApplyTier", &QualityTarget::ApplyTier);
}

ENG_COMPONENT(RamSetQualitySettings) {
  TierSetter::describeTier(t);
  t.routine("ApplyTier", &RamSetQualitySettings::ApplyTier);
}

ENG_COMPONENT(QualityEvents) {
  DeviceReport::describeReport(t);
  t.field("OnSD", &QualityEvents::OnSD)
      .field("OnHIGH", &QualityEvents::OnHIGH)
      .field("currentLevel", &QualityEvents::currentLevel, "the quality level read on the first frame")
      .field("SD", &QualityEvents::SD)
      .field("HIGH", &QualityEvents::HIGH, "levels from this one up count as HIGH")
      .field("VERYHIGH", &QualityEvents::VERYHIGH)
      .routine("Report", &QualityEvents::Report);
}

// ---- QualityTarget ----------------------------------------------------------

void QualityTarget::onEnable() {
  startRoutine("ApplyTier", ApplyTier());
  startRoutine("HideReport", HideReport());
  showCanvas(false);
}

eng::Routine QualityTarget::ApplyTier() {
  co_await eng::waitSeconds(0.1);
  // Both limits are strict: 4000 MB with shader level 45 is high, while 3700 MB or level 44 is
  // not.
  applyTier(memoryMB() > 3700 && shaderLevel() > 44);
}

// ---- RamSetQualitySettings ------------------------------------------------------

void RamSetQualitySettings::onEnable() {
  startRoutine("ApplyTier", ApplyTier());
  startRoutine("HideReport", HideReport());
  showCanvas(false);
  eng::QualitySettings::of(runtime()).setTargetFrameRate(60);
}

eng::Routine RamSetQualitySettings::ApplyTier() {
  co_await eng::waitSeconds(0.1);
  // The 3700 MB floor is left from an older rule; 5500 MB decides.
  int mb = memoryMB();
  applyTier(mb > 3700 && mb > 5500);
}

// ---- shared by both -------------------------------------------------------------

void TierSetter::applyTier(bool high) {
  showCanvas(true);
  // The two checks are independent, but both callers pass high only above 3700 MB, so at most one
  // tier applies. A device with 3500 MB gets neither: the canvas appears, while text, level and
  // events stay untouched.
  if (memoryMB() < 3000) {
    report("mb, graphic SD");
    setQualityLevel(SD, "SD");
    OnSD.invoke();
  }
  if (high) {
    report("mb, graphic HIGH");
    setQualityLevel(HIGH, "HIGH");
    OnHIGH.invoke();
  }
}

eng::Routine TierSetter::HideReport() {
  // The wait runs from onEnable(), side by side with the 0.1 s wait of ApplyTier(). Only the text
  // is switched off at the end; the canvas stays active.
  co_await eng::waitSeconds(waitime);
  if (auto* t = restext.get()) t->setEnabled(false);
}

// ---- QualityEvents ------------------------------------------------------------------

void QualityEvents::start() {
  // Read here and not in Report(), so a level set during the 0.1 s wait does not change the
  // outcome.
  currentLevel = eng::QualitySettings::of(runtime()).qualityLevel();
  showCanvas(false);
  startRoutine("Report", Report());
}

eng::Routine QualityEvents::Report() {
  co_await eng::waitSeconds(0.1);
  showCanvas(true);
  // HIGH alone decides: with its default of 7, level 6 reports SD, and 7 and 8 report HIGH.
  if (currentLevel < HIGH) {
    report("mb, graphic SD");
    OnSD.invoke();
  } else {
    report("mb, graphic HIGH");
    OnHIGH.invoke();
  }
}

}  // namespace game

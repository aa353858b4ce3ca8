#include "device/QualityComponents.h"

#include "platform/device/QualitySettings.h"
#include "platform/scene/Runtime.h"

namespace game {

ENG_COMPONENT(QualityTarget) {
  DeviceReport::describeReport(t);
  t.field("waitime", &QualityTarget::waitime, "the report shows this long [s]")
      .field("SD", &QualityTarget::SD, "quality level of the standard tier [0..8]")
      .field("OnSD", &QualityTarget::OnSD)
      .field("HIGH", &QualityTarget::HIGH, "quality level of the high tier [0..8]")
      .field("OnHIGH", &QualityTarget::OnHIGH)
      .routine("ApplyTier", &QualityTarget::ApplyTier)
      .routine("HideReport", &QualityTarget::HideReport);
}

ENG_COMPONENT(RamSetQualitySettings) {
  DeviceReport::describeReport(t);
  t.field("waitime", &RamSetQualitySettings::waitime, "the report shows this long [s]")
      .field("SD", &RamSetQualitySettings::SD, "quality level of the standard tier [0..8]")
      .field("OnSD", &RamSetQualitySettings::OnSD)
      .field("HIGH", &RamSetQualitySettings::HIGH, "quality level of the high tier [0..8]")
      .field("OnHIGH", &RamSetQualitySettings::OnHIGH)
      .routine("ApplyTier", &RamSetQualitySettings::ApplyTier)
      .routine("HideReport", &RamSetQualitySettings::HideReport);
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
  showCanvas(true);
  int mb = memoryMB();
  if (mb < 3000) {
    report("mb, graphic SD");
    setQualityLevel(SD, "SD");
    OnSD.invoke();
  }
  if (mb > 3700 && shaderLevel() > 44) {
    report("mb, graphic HIGH");
    setQualityLevel(HIGH, "HIGH");
    OnHIGH.invoke();
  }
}

eng::Routine QualityTarget::HideReport() {
  co_await eng::waitSeconds(waitime);
  if (auto* t = restext.get()) t->setEnabled(false);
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
  showCanvas(true);
  int mb = memoryMB();
  if (mb < 3000) {
    report("mb, graphic SD");
    setQualityLevel(SD, "SD");
    OnSD.invoke();
  }
  // The 3700 MB floor is left from an older rule; 5500 MB decides.
  if (mb > 3700 && mb > 5500) {
    report("mb, graphic HIGH");
    setQualityLevel(HIGH, "HIGH");
    OnHIGH.invoke();
  }
}

eng::Routine RamSetQualitySettings::HideReport() {
  co_await eng::waitSeconds(waitime);
  if (auto* t = restext.get()) t->setEnabled(false);
}

// ---- QualityEvents ------------------------------------------------------------------

void QualityEvents::start() {
  currentLevel = eng::QualitySettings::of(runtime()).qualityLevel();
  showCanvas(false);
  startRoutine("Report", Report());
}

eng::Routine QualityEvents::Report() {
  co_await eng::waitSeconds(0.1);
  showCanvas(true);
  if (currentLevel < HIGH) {
    report("mb, graphic SD");
    OnSD.invoke();
  } else {
    report("mb, graphic HIGH");
    OnHIGH.invoke();
  }
}

}  // namespace game

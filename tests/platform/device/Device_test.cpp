// Device information (system reading, command-line overrides, languages)
// and the quality and display settings.
#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "platform/device/DeviceInfo.h"
#include "platform/device/QualitySettings.h"

using namespace eng;

// Full names match in any letter case, and codes may carry a script, a region or an encoding. For
// Chinese the script or region decides: CN and Hans give Simplified, TW and Hant give Traditional,
// and plain zh stays general. "Unknown" is a name like any other, while text that is not
// understood gives nullopt, so a caller can tell the two apart.
TEST(DeviceInfo, LanguagesByNameCodeOrPosixLocale) {
  const struct {
    const char* text;
    std::optional<SystemLanguage> expected;
  } cases[] = {
      {"Portuguese", SystemLanguage::Portuguese},
      {"portuguese", SystemLanguage::Portuguese},
      {"pt", SystemLanguage::Portuguese},
      {"pt_BR.UTF-8", SystemLanguage::Portuguese},
      {"Chinese (Simplified)", SystemLanguage::ChineseSimplified},
      {"zh-Hans", SystemLanguage::ChineseSimplified},
      {"zh_CN.UTF-8", SystemLanguage::ChineseSimplified},
      {"zh-TW", SystemLanguage::ChineseTraditional},
      {"zh-Hant-HK", SystemLanguage::ChineseTraditional},
      {"zh", SystemLanguage::Chinese},
      {"SerboCroatian", SystemLanguage::SerboCroatian},
      {"sr_RS@latin", SystemLanguage::SerboCroatian},
      {"nb_NO", SystemLanguage::Norwegian},
      {"iw", SystemLanguage::Hebrew},
      {"ko", SystemLanguage::Korean},
      {"Unknown", SystemLanguage::Unknown},
      {"fa", std::nullopt},
      {"Klingon", std::nullopt},
      {"", std::nullopt},
  };
  for (auto& c : cases) EXPECT_EQ(parseSystemLanguage(c.text), c.expected) << c.text;
  EXPECT_STREQ(systemLanguageName(SystemLanguage::ChineseSimplified), "ChineseSimplified");
}

TEST(DeviceInfo, CommandLineOverridesAndTheirErrors) {
  DeviceInfo d;
  std::vector<std::string> errors;
  // An option given without a value, as offline is here, counts as switched on. Names that are not
  // device options do not make the call fail, since the whole command line may be passed in.
  EXPECT_TRUE(d.applyOptions({{"device-memory", "2999"},
                              {"device-dpi", "420.5"},
                              {"device-shader-level", "35"},
                              {"device-language", "Portuguese"},
                              {"offline", ""},
                              {"locale", "pt"}},  // not ours: ignored
                             errors));
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(d.systemMemoryMB, 2999);
  EXPECT_FLOAT_EQ(d.screenDpi, 420.5f);
  EXPECT_EQ(d.graphicsShaderLevel, 35);
  EXPECT_EQ(d.systemLanguage, SystemLanguage::Portuguese);
  EXPECT_EQ(d.internetReachability, InternetReachability::NotReachable);
  // An explicit false brings the network back as a local connection.
  EXPECT_TRUE(d.applyOptions({{"offline", "false"}}, errors));
  EXPECT_EQ(d.internetReachability, InternetReachability::ViaLocalArea);

  // A copy to compare with once the bad values have been tried.
  DeviceInfo before = d;
  // Among these are values that do parse as numbers but are still refused: zero, a negative, a
  // fraction where whole megabytes are wanted, nan, and a density far too large.
  const std::pair<std::string, std::string> bad[] = {
      {"device-memory", "lots"},    {"device-memory", "0"}, {"device-memory", "4096.5"}, {"device-memory", "-1"},
      {"device-dpi", "nan"},        {"device-dpi", "0"},    {"device-dpi", "1e9"},       {"device-language", "Elvish"},
      {"device-shader-level", "7"}, {"offline", "maybe"},
  };
  for (auto& [name, value] : bad) {
    // Emptied each time, so the size check counts the errors of this one value. The message must
    // quote the value, so a user can find it on the command line.
    errors.clear();
    EXPECT_FALSE(d.applyOptions({{name, value}}, errors)) << name << " " << value;
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(value), std::string::npos) << errors[0];
  }
  EXPECT_EQ(d.systemMemoryMB, before.systemMemoryMB) << "bad values change nothing";
  EXPECT_EQ(d.screenDpi, before.screenDpi);
  EXPECT_EQ(d.systemLanguage, before.systemLanguage);
  EXPECT_EQ(d.internetReachability, before.internetReachability);
}

TEST(DeviceInfo, ReadFromTheSystemAndInstalledOnTheRuntime) {
  DeviceInfo sys = DeviceInfo::fromSystem();
  EXPECT_GT(sys.systemMemoryMB, 0);

  Runtime rt;
  LogCapture log;
  std::vector<std::string> errors;
  // One good and one bad option together: the good one takes effect although the other is refused.
  // The error is both returned to the caller and logged.
  DeviceInfo& d = installDeviceInfo(rt, {{"device-memory", "1500"}, {"device-dpi", "x"}}, errors);
  EXPECT_EQ(&DeviceInfo::of(rt), &d);
  EXPECT_EQ(d.systemMemoryMB, 1500);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(log.contains(errors[0], LogLevel::Error));

  // With nothing installed, of() reads the system and registers the result on the runtime, which
  // is why the service lookup after it finds the same object.
  Runtime bare;
  EXPECT_GT(DeviceInfo::of(bare).systemMemoryMB, 0) << "read from the system when none was installed";
  EXPECT_EQ(bare.service<DeviceInfo>(), &DeviceInfo::of(bare));
}

// Throughout, a refused value leaves the last accepted one in place.
TEST(QualitySettings, NineLevelsAndOutOfRangeValuesAreRefused) {
  Runtime rt;
  LogCapture log;
  auto& q = QualitySettings::of(rt);
  EXPECT_GE(q.levelCount(), 9);
  EXPECT_EQ(q.levels()[6].name, "SD");
  EXPECT_EQ(q.levels()[7].name, "HIGH");
  EXPECT_EQ(q.qualityLevel(), 6) << "the standard tier until a device component picks";
  EXPECT_TRUE(q.setQualityLevel(8));
  EXPECT_EQ(q.current().name, "VERY HIGH");
  // -1 and 9 are the first values outside the valid range 0 to 8. Level 8, chosen just before,
  // must survive all three attempts.
  for (int bad : {-1, 9, 1000}) EXPECT_FALSE(q.setQualityLevel(bad)) << bad;
  EXPECT_EQ(q.qualityLevel(), 8);
  EXPECT_TRUE(log.contains("Quality level 9 is out of range (0..8); keeping level 8 \"VERY HIGH\"", LogLevel::Error));

  EXPECT_TRUE(q.setTargetFrameRate(61));
  // -1 is accepted as a frame rate but 0 is not, so the stored value is still -1 after the
  // refusal.
  EXPECT_TRUE(q.setTargetFrameRate(-1));
  EXPECT_FALSE(q.setTargetFrameRate(0));
  EXPECT_EQ(q.targetFrameRate(), -1);
  EXPECT_TRUE(q.setVSyncCount(0));
  EXPECT_FALSE(q.setVSyncCount(5));
  EXPECT_EQ(q.vSyncCount(), 0);
  EXPECT_FALSE(q.setResolutionScalingFixedDpiFactor(0));
  // NaN needs its own case: comparisons such as x <= 0 are false for it, so a plain range test
  // could let it through.
  EXPECT_FALSE(q.setResolutionScalingFixedDpiFactor(std::numeric_limits<float>::quiet_NaN()));
  EXPECT_TRUE(q.setResolutionScalingFixedDpiFactor(0.24f));
  // With a factor of 0.24 the target density is 326 * 0.24 = 78.24. A screen of twice that,
  // 156.48, renders at 0.5. A screen of 50 would come out at about 1.56 and is capped at 1.
  EXPECT_FLOAT_EQ(q.renderScale(326 * 0.24f * 2), 0.5f) << "half the screen's density";
  EXPECT_FLOAT_EQ(q.renderScale(50), 1) << "never above the screen's own";
}

#pragma once
// A runtime with a localization service of locales built in code, an
// in-memory PrefsStore and a device whose language the test picks.
#include <initializer_list>
#include <memory>
#include <string>

#include "SceneFixture.h"
#include "platform/device/DeviceInfo.h"
#include "platform/localization/LocalizationService.h"
#include "platform/prefs/PrefsStore.h"

namespace game::test {

struct LocaleFixture : eng::test::SceneFixture {
  std::shared_ptr<eng::LocalizationService> service = eng::LocalizationService::create();
  std::shared_ptr<eng::PrefsStore> prefs = std::make_shared<eng::PrefsStore>(":memory:");

  LocaleFixture() {
    rt().setService(service);
    rt().setService(prefs);
    language(eng::SystemLanguage::English);
  }
  void language(eng::SystemLanguage l) {
    auto d = std::make_shared<eng::DeviceInfo>();
    d->systemLanguage = l;
    rt().setService(d);
  }
  // Each locale gets a table "UI" with "hello" = "<code> hello" and a table
  // "Other" with "hello" = "<code> other".
  void locales(std::initializer_list<const char*> codes) {
    for (const char* c : codes) {
      std::string code = c;
      service->addLocale({code, code, code == "ar" || code == "fa"},
                         {{"UI", {{"hello", code + " hello"}}}, {"Other", {{"hello", code + " other"}}}});
    }
  }
  void initialize() { service->initialize(rt().mainThread()); }
  std::string selected() const {
    auto* l = service->selectedLocale();
    return l ? l->code : std::string("none");
  }
};

}  // namespace game::test

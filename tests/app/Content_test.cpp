// The shipped content, with every component of the game registered.
#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "platform/localization/LocalizationService.h"
#include "platform/localization/LocalizedContentCheck.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Content.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"

using namespace eng;

// A declared range that refuses the field's own default is a typo in the
// declaration; every registered type of the game is looked at.
TEST(Registry, EveryFieldsDefaultIsWithinWhatItDeclares) {
  for (const TypeInfo* t : types::all()) {
    if (!t->create) continue;
    std::unique_ptr<SceneComponent> c = t->create();
    for (const FieldInfo& f : t->fields) {
      const FieldLimits& l = f.limits;
      Value v = f.get(*c);
      std::vector<double> numbers;
      auto add = [&](const Value& e) {
        if (e.kind == ValueKind::Float) numbers.push_back(e.f);
        else if (e.kind == ValueKind::Int && l.declared()) numbers.push_back(double(e.i));
        else if (e.kind == ValueKind::Vec3) numbers.insert(numbers.end(), {e.v.x, e.v.y, e.v.z});
      };
      add(v);
      if (v.kind == ValueKind::List)
        for (auto& e : v.list) add(e);
      for (double x : numbers) {
        EXPECT_TRUE(x >= l.min && x <= l.max) << t->name << "." << f.name << " = " << x;
      }
      if (v.kind == ValueKind::String && !l.choices.empty() && !v.s.empty()) {
        EXPECT_NE(std::find(l.choices.begin(), l.choices.end(), v.s), l.choices.end()) << t->name << "." << f.name;
      }
    }
  }
}

TEST(ShippedContent, EverySceneOfTheListLoads) {
  std::vector<ContentError> errors;
  auto content = Content::open(test::SceneFixture::contentDir(), errors);
  ASSERT_NE(content, nullptr) << (errors.empty() ? "" : errors[0].text());
  ASSERT_GT(content->sceneCount(), 0);
  for (int i = 0; i < content->sceneCount(); ++i) {
    errors.clear();
    EXPECT_NE(content->scene(i, errors), nullptr) << content->sceneName(i) << ": "
                                                   << (errors.empty() ? "" : errors[0].text());
  }
}

// The desktop draws from the main camera: a scene without one is a blank
// screen.
TEST(ShippedContent, EverySceneOfTheListHasAMainCameraToDrawFrom) {
  std::vector<ContentError> errors;
  auto content = Content::open(test::SceneFixture::contentDir(), errors);
  ASSERT_NE(content, nullptr);
  for (int i = 0; i < content->sceneCount(); ++i) {
    Runtime rt(1);
    rt.setContent(content);
    rt.loadSceneNow(content->scene(i, errors));
    rt.step(1.0 / 61);
    EXPECT_NE(Camera::main(rt), nullptr) << content->sceneName(i);
  }
}

// Every shipped locale has every English text, and every text a scene or
// prefab names is in the tables: a key added to one table only fails here.
TEST(ShippedContent, EveryLocaleHasEveryEnglishTextAndEveryNamedKeyExists) {
  std::vector<ContentError> errors;
  auto content = Content::open(test::SceneFixture::contentDir(), errors);
  ASSERT_NE(content, nullptr);
  auto tables = LocalizationService::create();
  ASSERT_TRUE(tables->loadFolder(test::SceneFixture::contentDir() + "/locales", errors));
  ASSERT_EQ(tables->availableLocales().size(), 5u);
  for (auto& e : checkLocalizedContent(*tables, *content)) ADD_FAILURE() << e.text();
}

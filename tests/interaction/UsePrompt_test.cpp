// The HUD's use prompt: what the player's use ray rests on, named in the
// player's language with the control bound to use; locked things say so,
// and a pickup is told for a while.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "PlayerRig.h"
#include "SceneFixture.h"
#include "interaction/Doors.h"
#include "interaction/Items.h"
#include "interaction/UsePrompt.h"
#include "platform/input/BindingNames.h"
#include "platform/localization/LocalizationService.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Text.h"
#include "player/FPSPlayer.h"

using namespace eng;
using namespace game;

namespace {

// What a desktop with "use" on E would say.
struct KeyE : BindingNames {
  // Any other button gives "?", so a prompt that asked for the wrong one would show it in the
  // text.
  std::string describe(InputButton b) const override { return b == InputButton::Use ? "E" : "?"; }
};

// The Portuguese table, the optional key names, the player rig and the prompt, set up in that
// order. The tests only place boxes and run frames.
struct PromptWorld : eng::test::SceneFixture {
  game::test::PlayerRig rig;
  UsePrompt* prompt = nullptr;
  Text* text = nullptr;

  explicit PromptWorld(bool keyNames = true) {
    auto loc = LocalizationService::create();
    loc->addLocale({"pt", "Português"}, {{"Game",
                                          {{"prompt.use", "{key}: usar {name}"},
                                           {"prompt.locked", "Trancado: {name}"},
                                           {"prompt.pickedup", "Recolhido: {name}"},
                                           {"name.crate", "Caixa"},
                                           {"name.key", "Chave"}}}});
    // Selected without calling initialize(), so the prompt has its language from the first frame.
    loc->selectLocale("pt");
    rt().setService(loc);
    if (keyNames) BindingNames::install(rt(), std::make_shared<KeyE>());
    // Built here and not in a member initializer, so that the services are on the runtime before
    // the player exists.
    rig = game::test::buildRig(rt());
    SceneObject* hud = create("Use Prompt");
    text = hud->addComponent<Text>();
    prompt = hud->addComponent<UsePrompt>();
  }
  // A usable box straight ahead of the eyes, `metres` away.
  SceneObject* ahead(const std::string& name, float metres, const std::string& tag = "Usable") {
    return game::test::addBox(rt(), name, {0, 1.6f, metres}, {0.4f, 0.4f, 0.4f}, tag);
  }
  void label(SceneObject* o, const std::string& key) { o->addComponent<UseLabel>()->nameKey = key; }
};

}  // namespace

// The table covers reach, tag, label, lock and binding names one at a time. Where no label
// applies, or the table lacks its key, the scene name is expected.
TEST(UsePrompt, NamesWhatTheUseRayRestsOnWithTheBoundControl) {
  struct Case {
    const char* what;
    std::function<void(PromptWorld&)> build;
    const char* shown;  // "" for hidden
    bool keyNames = true;
  } cases[] = {
      {"nothing in reach", [](PromptWorld&) {}, ""},
      {"a labelled usable", [](PromptWorld& w) { w.label(w.ahead("Crate", 1.5f), "name.crate"); }, "E: usar Caixa"},
      {"an unlabelled usable: its scene name", [](PromptWorld& w) { w.ahead("Crate", 1.5f); }, "E: usar Crate"},
      {"a label the table lacks: the scene name",
       [](PromptWorld& w) { w.label(w.ahead("Crate", 1.5f), "name.none"); }, "E: usar Crate"},
      {"no binding names installed: the button's own name", [](PromptWorld& w) { w.ahead("Crate", 1.5f); },
       "use: usar Crate", false},
      {"not usable", [](PromptWorld& w) { w.label(w.ahead("Crate", 1.5f, "Untagged"), "name.crate"); }, ""},
      {"beyond the reach", [](PromptWorld& w) { w.ahead("Crate", 3.5f); }, ""},
      {"a locked door",
       [](PromptWorld& w) {
         SceneObject* d = w.ahead("Door", 1.5f);
         d->addComponent<DoorScriptFX>()->isLocked = true;
       },
       "Trancado: Door"},
      {"an unlocked door", [](PromptWorld& w) { w.ahead("Door", 1.5f)->addComponent<DoorScriptFX>(); }, "E: usar Door"},
      {"a part of a locked item: the label and the lock are on the parent",
       [](PromptWorld& w) {
         // The box in the ray's way is the lid, which has neither label nor lock. Both must be
         // found on its parent, giving the locked text with the parent's translated name.
         SceneObject* parent = w.create("Chest");
         w.label(parent, "name.crate");
         parent->addComponent<ItemInteract>()->IsLocked = true;
         w.ahead("Lid", 1.5f)->setParent(parent, true);
       },
       "Trancado: Caixa"},
      {"the player stopped looking (FPSPlayer disabled)",
       [](PromptWorld& w) {
         // The crate is at a distance that shows a prompt in the cases above, so the empty text
         // here comes from the disabled player alone.
         w.ahead("Crate", 1.5f);
         w.rig.fps->setEnabled(false);
       },
       ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new world for each case keeps boxes and installed key names from carrying over to the next
    // one.
    PromptWorld w(c.keyNames);
    c.build(w);
    w.step(3);
    EXPECT_EQ(w.prompt->shown, c.shown);
    EXPECT_EQ(w.text->text, c.shown);
    // An empty prompt must also disable the text component, not just blank its string.
    EXPECT_EQ(w.text->enabled(), *c.shown != '\0');
  }
}

// Counted from the moment the use is scheduled, the checks fall at 0.3 s, 1.8 s and 2.3 s. The
// notice has to outlast the second and be gone by the third, when the crate's prompt takes over.
TEST(UsePrompt, APickupIsToldForItsTimeThenThePromptReturns) {
  PromptWorld w;
  SceneObject* key = w.ahead("Key", 1.2f);
  w.label(key, "name.key");
  key->addComponent<ItemPickup>();
  w.label(w.ahead("Crate", 1.8f), "name.crate");  // behind the key
  w.step(3);
  EXPECT_EQ(w.prompt->shown, "E: usar Chave");

  double now = w.rt().time().unscaledTime();
  w.rig.script->hold(InputButton::Use, now + 0.05, 0.1);
  w.simulate(0.3);
  // Stops the test if the key was not taken, since everything after this depends on the pickup.
  ASSERT_FALSE(key->activeSelf());
  EXPECT_EQ(w.prompt->shown, "Recolhido: Chave") << "the crate behind waits until the pickup was told";
  w.simulate(1.5);
  EXPECT_EQ(w.prompt->shown, "Recolhido: Chave");
  w.simulate(0.5);
  EXPECT_EQ(w.prompt->shown, "E: usar Caixa");
  // The notice stays up for many frames but is logged once, so logging must follow a change of
  // text and not each frame.
  EXPECT_EQ(game::test::logCount(w.log(), "Use prompt: Recolhido: Chave"), 1);
}

// The shipped player and weapon set on real physics, played by script: pick
// up the rifle and its ammunition, head-shoot a guard, reload, take the
// knife and stab a second NPC from behind, throw a grenade that kills a
// third and pushes a crate. A probe writes what happens as it happens; the
// same seed must tell the same story.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "PlayerRig.h"
#include "SceneFixture.h"
#include "ai/AI.h"
#include "ai/CharacterDamage.h"
#include "ai/LocationDamage.h"
#include "platform/input/ScriptedInput.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Content.h"
#include "platform/scene/SceneObject.h"
#include "player/FPSPlayer.h"
#include "player/Ironsights.h"
#include "player/PlayerWeapons.h"
#include "player/ScriptedPlayer.h"
#include "weapons/WeaponBehavior.h"

namespace game::test {
namespace {

using namespace eng;

// An NPC whose body and head are separate parts with rigid bodies (so it
// goes to ragdoll), facing `yaw` degrees, hearing shots within `listenRange`.
const char* npcJson(const char* name, Vec3 feet, float yaw, float hp, float listenRange = 30) {
  // The returned pointer refers to one of four buffers used in turn, so it stays good until the
  // fourth call after it. The scene below uses three at once; a scene with more than four in one
  // expression would overwrite the first.
  static std::string buf[4];
  static int next = 0;
  std::string& s = buf[next++ % 4];
  char text[2048];
  // The name also serves as the id that both body parts refer to, so it has to be unique in the
  // scene. The head is a separate part above the body with a damageMultiplier of 4, which is what
  // makes a head shot count.
  std::snprintf(text, sizeof text, R"({ "id": "%s", "name": "%s", "position": [%g, %g, %g], "rotation": [0, %g, 0],
      "components": [ { "type": "NavAgent" }, { "type": "CharacterDamage", "fields": { "hitPoints": %g } },
                      { "type": "AnimParams" },
                      { "type": "AI", "fields": { "PatrolSounds": false, "StandSounds": false, "factionNum": 2, "listenRange": %g } } ],
      "children": [
        { "name": "Body", "layer": 13, "tag": "Flesh", "components": [
            { "type": "CapsuleCollider", "fields": { "radius": 0.35, "height": 1.4, "center": [0, 0.7, 0] } },
            { "type": "RigidBody", "fields": { "isKinematic": true, "mass": 40 } },
            { "type": "LocationDamage", "fields": { "AIComponent": { "ref": "%s" } } } ] },
        { "name": "Head", "layer": 13, "tag": "Flesh", "position": [0, 1.62, 0], "components": [
            { "type": "SphereCollider", "fields": { "radius": 0.17 } },
            { "type": "RigidBody", "fields": { "isKinematic": true, "mass": 5 } },
            { "type": "LocationDamage", "fields": { "damageMultiplier": 4, "AIComponent": { "ref": "%s" } } } ] } ] })",
                name, name, feet.x, feet.y, feet.z, yaw, hp, listenRange, name, name);
  s = text;
  return s.c_str();
}

std::string usable(const char* name, Vec3 at, const char* component, const char* fields) {
  char text[1024];
  // The fields text is pasted in as it stands and must be a complete JSON object. A result beyond
  // the buffer would be cut short and fail to parse.
  std::snprintf(text, sizeof text, R"({ "name": "%s", "tag": "Usable", "position": [%g, %g, %g], "components": [
      { "type": "BoxCollider", "fields": { "size": [0.3, 0.3, 0.3] } }, { "type": "%s", "fields": %s } ] })",
                name, at.x, at.y, at.z, component, fields);
  return text;
}

struct Story {
  std::vector<std::string> lines;
  std::string text() const {
    std::string s;
    for (auto& l : lines) s += l + "\n";
    return s;
  }
};

// Returns the story, or a short error text if setup fails. An ASSERT needs a void function, so the
// error goes back as the result, where the searches in the test miss their lines and the printed
// text shows the cause.
std::string play(uint64_t seed) {
  // The seed and the fixed step of 1/60 s are what let two runs be compared line by line.
  eng::test::SceneFixture f(seed, 1.0 / 60.0);
  std::vector<ContentError> errors;
  auto content = Content::open(eng::test::SceneFixture::contentDir(), errors);
  if (!content) return "content: " + (errors.empty() ? std::string() : errors[0].text());
  f.rt().setContent(content);
  // The first three items stand one behind another at the same height in front of the player, so
  // each use takes the nearest and opens the way to the next. The sentry faces away from the
  // player and has a listenRange of only 2, so that the rifle shots 3.4 m away don't turn it round
  // before the knife. The crate stands 1.4 m from the gunner, near enough for one grenade to reach
  // both.
  std::string scene = std::string(R"({ "objects": [
      { "name": "Floor", "position": [0, -0.5, 0], "components": [ { "type": "BoxCollider", "fields": { "size": [60, 1, 60] } } ] },
      { "name": "NPC Manager", "components": [ { "type": "NPCRegistry" } ] },
      { "prefab": "player/fps_player", "name": "Player", "position": [0, 0, 0] },
      )") + usable("Grenade Crate", {0, 1.55f, 0.9f}, "AmmoPickup", R"({ "weaponNumber": 6, "ammoToAdd": 2 })") + ",\n" +
                      usable("Rifle Pickup", {0, 1.55f, 1.3f}, "WeaponPickup", R"({ "weaponNumber": 5, "ammoToAdd": 30 })") + ",\n" +
                      usable("Rifle Ammo", {0, 1.55f, 1.7f}, "AmmoPickup", R"({ "weaponNumber": 5, "ammoToAdd": 60 })") + ",\n" +
                      usable("Knife Pickup", {1.4f, 1.55f, 0}, "WeaponPickup", R"({ "weaponNumber": 1 })") + ",\n" +
                      npcJson("Guard", {0, 0, 7}, 180, 150) + ",\n" + npcJson("Sentry", {3.4f, 0, 0}, 90, 100, 2) + ",\n" +
                      npcJson("Gunner", {-6, 0, 0}, 90, 100) + ",\n" +
                      R"({ "name": "Crate", "position": [-6, 0.3, 1.4], "components": [
                           { "type": "BoxCollider", "fields": { "size": [0.6, 0.6, 0.6] } },
                           { "type": "RigidBody", "fields": { "mass": 4 } } ] } ] })";
  auto desc = content->parseScene(scene, "scenario.json", errors);
  if (!desc) return "scene: " + (errors.empty() ? std::string() : errors[0].text());
  f.rt().loadSceneNow(desc);

  // Times from the start, in seconds of unscaled time.
  std::vector<std::string> scriptErrors;
  // The times depend on each other: the reload has to be over before the turn to the knife, and
  // the walk has to end within stabbing reach. The turns add up, 90 to the right and then 180,
  // which leaves the player facing the gunner on the -x side. Moving an object in the scene means
  // checking these lines too.
  auto script = installScriptedPlayer(f.rt(), R"(
2.5 tap use
3.3 tap use
4.2 tap use
# the rifle, aimed down the sights: two head shots a second apart
5.2 hold zoom 2.6
5.8 tap fire
6.9 tap fire
8.2 tap reload
# a quarter turn right to the knife, then up behind the sentry
10.4 axis lookX 90 0
10.8 tap use
12.2 axis moveY 1 0.55
13.2 tap fire
14.0 tap fire
# about face, a little down, and a grenade
15.4 axis lookX 180 0
15.4 axis lookY -12 0
16.2 hold grenade 0.6
)",
                                       scriptErrors);
  if (!script) return "script: " + scriptErrors[0];

  f.step();
  SceneObject* player = f.rt().findWithTag("Player");
  auto* fps = player->getComponent<FPSPlayer>();
  PlayerWeapons* inv = fps->PlayerWeaponsComponent.get();
  auto npc = [&](const char* name) { return f.rt().find(name)->getComponent<CharacterDamage>(); };
  CharacterDamage* guard = npc("Guard");
  CharacterDamage* sentry = npc("Sentry");
  CharacterDamage* gunner = npc("Gunner");
  // A Ref, because the crate may be gone by the time it is looked at; the later reads test it
  // first.
  Ref<RigidBody> crate = f.rt().find("Crate")->getComponent<RigidBody>();
  Vec3 crateStart = crate->object().position();

  Story story;
  char line[256];
  // Callers may pass the shared line buffer itself: it is copied into a std::string for the
  // parameter before the buffer is written again.
  auto say = [&](const std::string& what) {
    std::snprintf(line, sizeof line, "%6.2f %s", f.rt().time().unscaledTime(), what.c_str());
    story.lines.push_back(line);
  };
  // Starting at -1 makes the first weapon and the first ammunition count differ, so both are
  // reported. The hit points below start at their real values instead, so only a change is told.
  int weapon = -1, magazine = -1, reserve = -1;
  bool reloading = false, backstab = false, pushed = false;
  float hp[3] = {guard->hitPoints, sentry->hitPoints, gunner->hitPoints};
  CharacterDamage* npcs[3] = {guard, sentry, gunner};
  // The grenade is let go at about 16.8 s, which leaves some four seconds for it to fly, explode
  // and push the crate.
  while (f.rt().time().unscaledTime() < 21) {
    f.step();
    WeaponBehavior* w = inv->CurrentWeaponBehaviorComponent.get();
    // Waits until the switch is over, so that the weapon is told when it is in hand and not when
    // it was chosen.
    if (w && inv->currentWeapon != weapon && !inv->switching) {
      weapon = inv->currentWeapon;
      say("in hand: " + w->object().name());
    }
    // Keeps to firearms: bare hands, melee weapons with a swing delay and things fired on release,
    // such as grenades, would add counts that say nothing about a magazine.
    if (w && !w->unarmed && w->meleeSwingDelay == 0 && !w->fireOnRelease &&
        (w->bulletsLeft != magazine || w->ammo != reserve)) {
      magazine = w->bulletsLeft;
      reserve = w->ammo;
      say(w->object().name() + " " + std::to_string(magazine) + "/" + std::to_string(reserve));
    }
    bool r = fps->IronsightsComponent->reloading;
    if (r != reloading) say(r ? "reloading" : "reload over");
    reloading = r;
    if (fps->canBackstab != backstab) say(fps->canBackstab ? "a backstab is possible" : "no backstab");
    backstab = fps->canBackstab;
    for (int i = 0; i < 3; ++i)
      if (npcs[i]->hitPoints != hp[i]) {
        // Compared once a frame, so several hits in the same frame make one line with the hit
        // points left after the last.
        hp[i] = npcs[i]->hitPoints;
        std::snprintf(line, sizeof line, "%s hit, %.0f left%s", npcs[i]->object().name().c_str(), double(hp[i]),
                      hp[i] <= 0 ? (npcs[i]->ragdollActive ? ", dead (ragdoll)" : ", dead") : "");
        say(line);
      }
    // The 0.1 m margin keeps slight settling on the floor from counting as a push, and the flag
    // lets the line appear once.
    if (!pushed && crate && Vec3::distance(crate->object().position(), crateStart) > 0.1f) {
      pushed = true;
      say("the crate is pushed");
    }
  }
  std::snprintf(line, sizeof line, "player %.0f hp; crate moved %.2f m", double(fps->hitPoints),
                double(crate ? Vec3::distance(crate->object().position(), crateStart) : -1));
  say(line);
  return story.text();
}

TEST(WeaponScenario, RifleKnifeAndGrenadeAgainstThreeNpcs) {
  std::string first = play(11);
  // Printed before the checks, so that a failure comes with the whole story to read.
  std::cout << first;
  EXPECT_NE(first.find("in hand: Rifle"), std::string::npos);
  EXPECT_NE(first.find("Rifle 30/90"), std::string::npos) << "the rifle with its ammunition";
  EXPECT_NE(first.find("Guard hit, 0 left, dead (ragdoll)"), std::string::npos);
  EXPECT_NE(first.find("reload over"), std::string::npos);
  // The two shots left 28 in the magazine; the reload takes two from the reserve, 90 to 88.
  EXPECT_NE(first.find("Rifle 30/88"), std::string::npos) << "two rounds topped up";
  EXPECT_NE(first.find("in hand: Knife"), std::string::npos);
  EXPECT_NE(first.find("a backstab is possible"), std::string::npos);
  // The searches match part of a line, so this one holds with or without the ragdoll note that the
  // guard's check demands. They don't test the order of events either.
  EXPECT_NE(first.find("Sentry hit, 0 left, dead"), std::string::npos);
  EXPECT_NE(first.find("Gunner hit, 0 left, dead"), std::string::npos);
  EXPECT_NE(first.find("the crate is pushed"), std::string::npos);
  // Compares the full text of a second run in a fresh fixture, times and hit points included, so
  // any dependence on state outside the seed shows as a difference.
  EXPECT_EQ(play(11), first) << "the same seed tells the same story";
}

}  // namespace
}  // namespace game::test

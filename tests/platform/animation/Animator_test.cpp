// The animation state machine: its file format, transitions and cross-fades
// driven by AnimParams, blend trees, layer weights and masks, and the
// animator on a scene character, up to the ragdoll taking over.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

#include "AnimFixture.h"
#include "SceneFixture.h"
#include "platform/animation/Animator.h"
#include "platform/animation/AssetLibrary.h"
#include "platform/animation/SkinnedModel.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/AnimParams.h"
#include "platform/scene/SceneObject.h"

using namespace eng;

namespace {

// Parameters held in plain maps, so that an AnimatorInstance can be driven without a scene. Names
// never set read as 0 or false; an unset AnimState therefore meets the "equals 0" transition to
// Idle in the controller below.
struct Table : AnimParamSource {
  std::map<std::string, float> f;
  std::map<std::string, int> i;
  std::map<std::string, bool> b, triggers;
  std::map<int, float> layers;
  float getFloat(const std::string& n) const override { return f.count(n) ? f.at(n) : 0.0f; }
  int getInt(const std::string& n) const override { return i.count(n) ? i.at(n) : 0; }
  bool getBool(const std::string& n) const override { return b.count(n) && b.at(n); }
  // Answers whether the trigger is set and clears it only when consume is true, so a caller can
  // look at a trigger without using it up. The count test comes first because operator[] would add
  // the missing name.
  bool consumeTrigger(const std::string& n, bool consume) override {
    if (!triggers.count(n) || !triggers[n]) return false;
    if (consume) triggers[n] = false;
    return true;
  }
  // False means no weight was set; w is then left as it was and the layer's own weight from the
  // controller file applies.
  bool layerWeight(int l, float& w) const override {
    if (!layers.count(l)) return false;
    w = layers.at(l);
    return true;
  }
};

// The arm: "idle" holds Upper at 0, "reach" turns Upper to 90, "wave"
// turns Lower to 60 (all 1 s long).
std::shared_ptr<ModelAsset> armWithClips() {
  auto m = test::armModel();
  m->clips.push_back(test::turnClip("idle", 1, 0, 1));
  AnimationClip reach = test::turnClip("reach", 1, 90, 1);
  // turnClip makes a ramp, so each key is overwritten with the end rotation. The yaw then no
  // longer depends on the playing time, and the fade and blend tests measure the mixing weights
  // alone.
  for (size_t k = 0; k < reach.channels[0].times.size(); ++k) {  // held at 90
    Quat q = Quat::euler(0, 90, 0);
    // Key k starts at value k * 4. The four floats are read from q.x onwards, which relies on Quat
    // storing x, y, z, w side by side in the order the channel uses.
    for (int e = 0; e < 4; ++e) reach.channels[0].values[k * 4 + size_t(e)] = (&q.x)[e];
  }
  m->clips.push_back(reach);
  // Bone 2 is Lower, the one bone in the mask of the "Arm" layer.
  AnimationClip w = test::turnClip("wave", 2, 60, 1);
  for (size_t k = 0; k < w.channels[0].times.size(); ++k) {
    Quat q = Quat::euler(0, 60, 0);
    for (int e = 0; e < 4; ++e) w.channels[0].values[k * 4 + size_t(e)] = (&q.x)[e];
  }
  m->clips.push_back(w);
  return m;
}

// AnimState 1 and 0 pull the base layer to Reach and Idle from any state, so a test that wants to
// stay in Once or Blend has to set another value, such as 5. Once needs no condition to go back,
// just its exit time. The "Arm" layer has weight 0 and shows only when the parameter source gives
// it a weight.
const char* kController = R"({
  "layers": [
    { "name": "Base", "default": "Idle",
      "states": [
        { "name": "Idle", "clip": "idle" },
        { "name": "Reach", "clip": "reach" },
        { "name": "Once", "clip": "reach", "loop": false },
        { "name": "Blend", "blend": { "parameter": "Amount", "children": [
            { "clip": "idle", "threshold": 0 }, { "clip": "reach", "threshold": 1 } ] } }
      ],
      "transitions": [
        { "from": "any", "to": "Reach", "duration": 0.2, "when": [ { "parameter": "AnimState", "equals": 1 } ] },
        { "from": "any", "to": "Idle", "duration": 0, "when": [ { "parameter": "AnimState", "equals": 0 } ] },
        { "from": "Idle", "to": "Once", "duration": 0, "when": [ { "trigger": "Go" } ] },
        { "from": "Once", "to": "Idle", "duration": 0, "exitTime": 1 },
        { "from": "any", "to": "Blend", "duration": 0, "when": [ { "parameter": "Blending", "is": true } ] }
      ] },
    { "name": "Arm", "weight": 0, "mask": [ "Lower" ],
      "states": [ { "name": "Wave", "clip": "wave" } ] }
  ]
})";

std::shared_ptr<AnimatorController> controller(const char* text = kController) {
  std::string error;
  auto c = AnimatorController::parse(text, "test.json", error);
  // A fatal ASSERT cannot be used in a function that returns a value, so a parse error is recorded
  // here and the null pointer goes on to the caller.
  EXPECT_NE(c, nullptr) << error;
  return c;
}

}  // namespace

TEST(Animator, TransitionsAndCrossFadesFollowTheParameters) {
  auto model = armWithClips();
  AnimatorInstance a;
  a.bind(controller(), model);
  Table p;
  // update() writes into this pose, which is indexed like the bones: 1 is Upper, 2 is Lower.
  auto pose = model->restPose();
  a.update(0.1f, p, pose);
  EXPECT_EQ(a.currentStateName(0), "Idle");

  p.i["AnimState"] = 1;
  // The update that starts the fade also advances it: 0.1 s of the 0.2 s duration gives a progress
  // of 0.5, and half of Reach's 90 degrees gives 45.
  a.update(0.1f, p, pose);
  EXPECT_EQ(a.currentStateName(0), "Reach");
  EXPECT_TRUE(a.inTransition(0));
  EXPECT_NEAR(a.transitionProgress(0), 0.5f, 1e-4f);
  EXPECT_NEAR(test::yawOf(pose[1]), 45, 1.0f) << "halfway through the fade, halfway between the poses";
  a.update(0.1f, p, pose);
  // The fade is due to end with the update before; one more keeps float rounding at exactly 0.2 s
  // from deciding the result.
  a.update(0.1f, p, pose);
  EXPECT_FALSE(a.inTransition(0));
  EXPECT_NEAR(test::yawOf(pose[1]), 90, 0.5f);
  a.update(0.1f, p, pose);
  EXPECT_EQ(a.currentStateName(0), "Reach") << "an any-state transition does not restart its own state";

  // A trigger fires its transition once and is consumed; the exit time
  // brings a one-shot state back.
  p.i["AnimState"] = 0;
  a.update(0.1f, p, pose);
  EXPECT_EQ(a.currentStateName(0), "Idle");
  p.i["AnimState"] = 5;  // no transition of its own, so Once is not left for Idle at once
  p.triggers["Go"] = true;
  a.update(0.1f, p, pose);
  EXPECT_EQ(a.currentStateName(0), "Once");
  EXPECT_FALSE(p.triggers["Go"]) << "consumed";
  // These 0.9 s do not bring the 1 s clip to its exit time. The 0.15 s that follow carry it past
  // the end, and the short last update gives the state machine another pass in which to take the
  // transition.
  for (int k = 0; k < 9; ++k) a.update(0.1f, p, pose);
  EXPECT_EQ(a.currentStateName(0), "Once");
  a.update(0.15f, p, pose);
  a.update(0.01f, p, pose);
  EXPECT_EQ(a.currentStateName(0), "Idle") << "left once it played to its end";
}

TEST(Animator, ABlendTreeMixesItsChildrenByTheParameter) {
  auto model = armWithClips();
  AnimatorInstance a;
  a.bind(controller(), model);
  Table p;
  p.b["Blending"] = true;
  p.i["AnimState"] = 5;  // neither Idle's nor Reach's
  auto pose = model->restPose();
  // The children sit at thresholds 0 and 1 with yaws of 0 and 90, so an amount of 0.25 gives 22.5.
  // Amounts outside the thresholds, here -1 and 2, hold the nearest child.
  struct Case {
    float amount, yaw;
  } cases[] = {{-1, 0}, {0, 0}, {0.25f, 22.5f}, {0.5f, 45}, {1, 90}, {2, 90}};
  for (auto& c : cases) {
    p.f["Amount"] = c.amount;
    a.update(0.05f, p, pose);
    EXPECT_EQ(a.currentStateName(0), "Blend");
    EXPECT_NEAR(test::yawOf(pose[1]), c.yaw, 1.5f) << "Amount = " << c.amount;
  }
}

TEST(Animator, ALayerBlendsOnlyItsMaskedBonesByItsWeight) {
  auto model = armWithClips();
  AnimatorInstance a;
  a.bind(controller(), model);
  Table p;
  p.i["AnimState"] = 1;
  auto pose = model->restPose();
  // Half a second outlasts the 0.2 s fade into Reach, so the base pose is steady at 90 before the
  // layer is tried.
  for (int k = 0; k < 5; ++k) a.update(0.1f, p, pose);
  // Wave holds Lower at 60, so a weight of 0.5 gives 30. With no weight set the file's 0 applies,
  // and a weight of 7 acts as 1.
  struct Case {
    bool set;
    float weight, lowerYaw;
  } cases[] = {{false, 0, 0}, {true, 1, 60}, {true, 0.5f, 30}, {true, 0, 0}, {true, 7, 60}};
  for (auto& c : cases) {
    // Without this the weight of the case before would stay and the unset case could not be told
    // apart.
    p.layers.clear();
    if (c.set) p.layers[1] = c.weight;
    a.update(0.1f, p, pose);
    // Poses are relative to the parent bone, so Upper's 90 does not add to the yaw read from
    // Lower.
    EXPECT_NEAR(test::yawOf(pose[2]), c.lowerYaw, 1.0f) << "weight " << c.weight << (c.set ? "" : " (the layer's own)");
    EXPECT_NEAR(test::yawOf(pose[1]), 90, 0.5f) << "bones outside the mask keep the base pose";
  }
}

TEST(Animator, ControllerFilesWithFaultsAreRefusedNamingThePath) {
  struct Case {
    const char* text;
    const char* expect;
  } cases[] = {
      {"{", "not valid JSON"},
      {R"({"layers": []})", "layers: expected a list of at least one layer"},
      {R"({"layers": [{"name": "B", "states": [{"name": "A"}]}]})", "layers[0].states[0]: needs exactly one of"},
      {R"({"layers": [{"name": "B", "states": [{"name": "A", "clip": "x"}],
           "transitions": [{"from": "A", "to": "Z", "when": [{"trigger": "t"}]}]}]})",
       "layers[0].transitions[0].to: no state \"Z\""},
      {R"({"layers": [{"name": "B", "states": [{"name": "A", "clip": "x"}],
           "transitions": [{"from": "any", "to": "A"}]}]})",
       "layers[0].transitions[0]: a transition needs a condition or an exit time"},
      {R"({"layers": [{"name": "B", "blending": "multiply", "states": [{"name": "A", "clip": "x"}]}]})",
       "layers[0].blending"},
      {R"({"layers": [{"name": "B", "states": [{"name": "A", "clip": "x"}, {"name": "A", "clip": "y"}]}]})",
       "\"A\" is used twice"},
  };
  for (auto& c : cases) {
    std::string error;
    EXPECT_EQ(AnimatorController::parse(c.text, "soldier.json", error), nullptr) << c.text;
    EXPECT_NE(error.find(c.expect), std::string::npos) << error;
    // rfind with position 0 can match only at the start, so this asks whether the error begins
    // with the path.
    EXPECT_EQ(error.rfind("soldier.json", 0), 0u) << error;
  }
}

namespace {
// A character with a child "Model" that carries the AnimParams, SkinnedModel and Animator. The
// pointers stay null until a test calls build() or buildWalker().
struct AnimatorScene : ::testing::Test, test::SceneFixture {
  SceneObject* character = nullptr;
  SceneObject* model = nullptr;
  AnimParams* params = nullptr;
  Animator* animator = nullptr;
  SkinnedModel* skin = nullptr;

  // The order matters: the assets are registered under their names before components ask for them,
  // the limb objects exist before the skin binds to them, and the animator is added once the bones
  // are there. With limbs, Root and Upper are made here and the other two bones are left to the
  // skin.
  void build(bool withLimbs) {
    auto& lib = AssetLibrary::of(rt());
    lib.addModel("arm", armWithClips());
    lib.addController("armctl", controller());
    character = create("Character");
    if (withLimbs) {
      // Limb objects as a prefab has them, before any model binds to them.
      SceneObject* root = create("Root", character);
      create("Upper", root);
    }
    model = create("Model", character);
    params = model->addComponent<AnimParams>();
    params->controller = "armctl";
    skin = model->addComponent<SkinnedModel>();
    skin->model = "arm";
    skin->rootBone = character;
    // Called by hand so that the bones are bound when build() returns; tests look them up before
    // the first step.
    skin->awake();
    animator = model->addComponent<Animator>();
  }

  // The arm's root strides 2 m forward a second (looping) with a sway of
  // 0.1 m to the side; "fall" slides it 0.5 m once. The character faces +x.
  void buildWalker() {
    auto m = test::armModel();
    // Builds a one-second clip that moves the root bone, with at() sampled at 21 keys 0.05 s
    // apart. Straight travel comes out exact, the sine sway as short straight pieces.
    auto rootTrack = [](const char* name, std::function<Vec3(float)> at) {
      AnimationClip c;
      c.name = name;
      c.duration = 1;
      ClipChannel ch;
      ch.bone = 0;
      ch.path = ClipChannel::Path::Position;
      for (int k = 0; k <= 20; ++k) {
        float t = float(k) / 20;
        Vec3 v = at(t);
        ch.times.push_back(t);
        ch.values.insert(ch.values.end(), {v.x, v.y, v.z});
      }
      c.channels.push_back(ch);
      return c;
    };
    // The sway is back at 0 when t reaches 1, so the net travel of a cycle is purely the 2 m along
    // z.
    m->clips.push_back(rootTrack("stride", [](float t) { return Vec3(0.1f * std::sin(6.2831853f * t), 0, 2 * t); }));
    m->clips.push_back(rootTrack("fall", [](float t) { return Vec3(0, 0, 0.5f * t); }));
    auto& lib = AssetLibrary::of(rt());
    lib.addModel("walker", m);
    // "toSelf" lets Die restart Fall while Fall is already the current state, which the root
    // motion test needs for its second fall.
    lib.addController("walkerctl", controller(R"({"layers": [{"name": "Base", "default": "Stride",
      "states": [{"name": "Stride", "clip": "stride"}, {"name": "Fall", "clip": "fall", "loop": false}],
      "transitions": [{"from": "any", "to": "Fall", "duration": 0, "toSelf": true, "when": [{"trigger": "Die"}]}]}]})"));
    character = create("Character");
    // Turned so that the clip's +z becomes +x in the world; travel along the world's z would mean
    // the character's facing was ignored.
    character->setRotation(Quat::euler(0, 90, 0));
    model = create("Model", character);
    params = model->addComponent<AnimParams>();
    params->controller = "walkerctl";
    skin = model->addComponent<SkinnedModel>();
    skin->model = "walker";
    skin->awake();
    animator = model->addComponent<Animator>();
  }
};
}  // namespace

TEST_F(AnimatorScene, TheModelBindsTheLimbObjectsByNameAndMakesTheMissingOnes) {
  build(true);
  ASSERT_NE(skin->bone("Upper"), nullptr);
  EXPECT_EQ(skin->bone("Upper"), character->find("Root/Upper")) << "the prefab's own object is the bone";
  EXPECT_EQ(skin->bonesCreated(), 2) << "Lower and Hand were made";
  EXPECT_EQ(skin->bone("Hand")->parent(), skin->bone("Lower"));
  EXPECT_EQ(skin->bone("Root")->parent(), character);
  std::vector<Mat4> m;
  skin->skinMatrices(m);
  // Bone 3, the hand, rests 3 m out along x and its inverse bind moves 3 m back, so the two cancel
  // to the identity while the arm is unposed.
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[3].m[size_t(i)], Mat4::identity().m[size_t(i)], 1e-5f);
}

TEST_F(AnimatorScene, TheAnimatorPosesTheBonesFromTheParametersTheGameSets) {
  build(false);
  step();
  params->SetInteger("AnimState", 1);
  // Long enough for the 0.2 s fade into Reach to finish.
  simulate(0.5);
  EXPECT_EQ(animator->stateName(), "Reach");
  // yawOf takes a whole bone pose, so the local rotation is wrapped with a position and scale that
  // it does not read.
  EXPECT_NEAR(test::yawOf({Vec3(), skin->bone("Upper")->localRotation(), Vec3::one()}), 90, 0.5f);
  params->SetLayerWeight(1, 1);
  step();
  EXPECT_NEAR(test::yawOf({Vec3(), skin->bone("Lower")->localRotation(), Vec3::one()}), 60, 0.5f);
  std::vector<Mat4> m;
  skin->skinMatrices(m);
  // The hand's skin follows both turns: a vertex at the hand's bind place
  // ends where the hand bone now is.
  Vec3 hand = m[3].transformPointAffine({3, 0, 0});
  // Skin matrices work in the model's space, so the bone's world position is brought into that
  // space before comparing. The bind place (3, 0, 0) is the sum of three 1 m bones.
  EXPECT_LT(Vec3::distance(hand, model->inverseTransformPoint(skin->bone("Hand")->position())), 1e-4f);
}

TEST_F(AnimatorScene, ARagdollTakesOverTheBonesAndTheAnimatorStopsWriting) {
  build(false);
  params->SetInteger("AnimState", 1);
  simulate(0.5);
  SceneObject* upper = skin->bone("Upper");
  auto* body = upper->addComponent<RigidBody>();
  body->isKinematic = true;
  step();
  EXPECT_FALSE(animator->ragdollActive()) << "a kinematic limb still follows the animation";
  body->isKinematic = false;
  Quat fallen = Quat::euler(30, 0, 0);
  // Plays the part of physics with a turn about x. The Reach clip holds a turn about y, so an
  // animator that still wrote to the bone would be noticed after one step.
  upper->setLocalRotation(fallen);
  step();
  EXPECT_TRUE(animator->ragdollActive());
  EXPECT_LT(Quat::angle(upper->localRotation(), fallen), 0.01f) << "the bone keeps the pose physics gave it";
}

TEST_F(AnimatorScene, RootMotionCarriesTheCharacterByTheCyclesTravelElseTheCyclePlaysInPlace) {
  buildWalker();
  SceneObject* root = skin->bone("Root");
  // Stops about a quarter into the second cycle, where the raw key is near z = 0.5 and the sway
  // near its peak. A root z close to 0 thus shows the travel taken out, not a cycle that happens
  // to be at its start.
  simulate(1.25);
  EXPECT_LT(Vec3::distance(model->position(), Vec3::zero()), 1e-4f) << "root motion is off by default";
  EXPECT_NEAR(root->localPosition().z, 0, 0.02f) << "a looping stride plays in place";
  EXPECT_NEAR(std::fabs(root->localPosition().x), 0.1f * std::fabs(std::sin(6.2831853f * animator->instance().normalizedTime(0))), 0.01f)
      << "the sway about the line stays";

  // On: the travel moves the object of the AnimParams, along the
  // character's own forward (+x here), across the loop's wrap.
  params->applyRootMotion = true;
  Vec3 from = model->position();
  // At 2 m a second, 1.5 s should carry the model 3 m. The time includes a loop's wrap, where the
  // key jumps from z = 2 back to 0; a plain difference of keys would throw the model back by 2 m
  // there.
  simulate(1.5);
  Vec3 moved = model->position() - from;
  EXPECT_NEAR(moved.x, 3.0f, 0.1f);
  // World z is the character's sideways direction. The sway swings by about 0.2 m over this span,
  // so a value near 0 shows that it stays in the pose and is not handed to the model.
  EXPECT_NEAR(moved.z, 0, 1e-3f);
  EXPECT_NEAR(root->localPosition().z, 0, 0.02f) << "the bone stays with the character";

  // A clip that plays once keeps its slide in the pose while root motion
  // is off, and hands it to the character while it is on.
  params->applyRootMotion = false;
  params->SetTrigger("Die");
  // Fall lasts 1 s and does not loop, so after 1.2 s the pose rests on its last key, 0.5 m along
  // z.
  simulate(1.2);
  EXPECT_EQ(animator->stateName(), "Fall");
  EXPECT_NEAR(root->localPosition().z, 0.5f, 0.01f);
  Vec3 fallen = model->position();
  params->applyRootMotion = true;
  // Fires while Fall is current, so the clip plays again from its start, this time with its 0.5 m
  // going to the model.
  params->SetTrigger("Die");
  simulate(1.2);
  EXPECT_NEAR(model->position().x - fallen.x, 0.5f, 0.02f);
  EXPECT_NEAR(root->localPosition().z, 0, 0.01f);
}

// Models from glTF: the generated humanoid, its skin and clips, a file
// written and read back, and broken files refused whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AnimFixture.h"
#include "SceneFixture.h"
#include "platform/animation/AssetLibrary.h"
#include "platform/animation/GltfModel.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

std::string humanoidPath() { return AssetLibrary::generatedDir() + "/models/humanoid.gltf"; }

// Gives a test its own folder under the system's temporary one: the name keeps tests apart and the
// process id keeps test programs running at the same time apart. Making it again is harmless if it
// exists; the test deletes it as its last step.
fs::path scratchDir(const std::string& name) {
  fs::path d = fs::temp_directory_path() / ("anim_test_" + name + "_" + std::to_string(::getpid()));
  fs::create_directories(d);
  return d;
}

}  // namespace

TEST(Models, TheGeneratedHumanoidHasTheSharedSkeletonStandingAtItsOrigin) {
  ModelAsset m;
  std::string error;
  ASSERT_TRUE(loadGltfModel(humanoidPath(), m, error)) << error;
  const char* expected[] = {"Hips",       "Spine",      "Chest",      "Neck",       "Head",       "Shoulder_L",
                            "UpperArm_L", "LowerArm_L", "Hand_L",     "Shoulder_R", "UpperArm_R", "LowerArm_R",
                            "Hand_R",     "UpperLeg_L", "LowerLeg_L", "Foot_L",     "UpperLeg_R", "LowerLeg_R",
                            "Foot_R"};
  for (const char* b : expected) EXPECT_GE(m.findBone(b), 0) << b;
  // With parents before children, one pass over the list can turn local poses into model space,
  // because the parent's matrix is ready when a child needs it. A root's parent of -1 passes too.
  for (size_t i = 0; i < m.bones.size(); ++i) EXPECT_LT(m.bones[i].parent, int(i)) << "parents come first";
  EXPECT_EQ(m.bones[size_t(m.findBone("Hips"))].parent, -1);
  EXPECT_EQ(m.bones[size_t(m.findBone("Hand_L"))].parent, m.findBone("LowerArm_L"));

  int tris = m.triangleCount(0);
  EXPECT_GE(tris, 2000);
  EXPECT_LE(tris, 5000);
  EXPECT_TRUE(m.hasLod(1));
  EXPECT_LT(m.triangleCount(1), tris / 2);

  // The box starts inside out, so the first mesh replaces both corners whatever its bounds are.
  Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
  for (auto& mesh : m.meshes) {
    lo = Vec3::min(lo, mesh.boundsMin);
    hi = Vec3::max(hi, mesh.boundsMax);
  }
  EXPECT_NEAR(lo.y, 0, 0.02f) << "feet on the ground";
  EXPECT_NEAR(hi.y, 1.8f, 0.06f) << "1.8 m tall";
  // Facing +z with its left hand at -x: the feet stick out forwards.
  auto rest = m.restPose();
  // Sized before the call, with one matrix for each bone. Rest poses are relative to the parent,
  // so a hand's place in the model is known only after the chain above it has been multiplied out.
  std::vector<Mat4> ms(m.bones.size());
  poseToModelSpace(m, rest, ms);
  EXPECT_LT(ms[size_t(m.findBone("Hand_L"))].translation().x, -0.1f);
  EXPECT_GT(ms[size_t(m.findBone("Hand_R"))].translation().x, 0.1f);
  for (auto& mesh : m.meshes)
    if (mesh.name.rfind("Body_Boots", 0) == 0) {
      EXPECT_GT(mesh.boundsMax.z, 0.12f);
    }

  for (const char* clip : {"idle", "walk", "run", "sprint", "crouch_idle", "crouch_walk", "prone_idle", "jump",
                           "fall", "climb", "swim", "aim_rifle", "fire_rifle", "aim_pistol", "fire_pistol",
                           "aim_bow", "fire_bow", "reload", "melee_swing", "block", "hit_front", "hit_back",
                           "hit_left", "hit_right", "death_front", "death_back", "wave", "talk"})
    EXPECT_NE(m.findClip(clip), nullptr) << clip;
}

TEST(Models, TheBindPoseSkinsEveryVertexWhereItWasModelled) {
  ModelAsset m;
  std::string error;
  ASSERT_TRUE(loadGltfModel(humanoidPath(), m, error)) << error;
  auto rest = m.restPose();
  std::vector<Mat4> ms(m.bones.size()), skin(m.bones.size());
  poseToModelSpace(m, rest, ms);
  // Joins each bone's model-space matrix with its inverse bind. In the rest pose the two must
  // cancel to the identity; then a vertex stays in place whichever bones it follows, provided its
  // weights add up to 1, which is checked below.
  skinningMatrices(m, ms, skin);
  for (size_t b = 0; b < skin.size(); ++b)
    for (int i = 0; i < 16; ++i)
      EXPECT_NEAR(skin[b].m[size_t(i)], Mat4::identity().m[size_t(i)], 1e-4f) << m.bones[b].name << " element " << i;
  for (auto& mesh : m.meshes)
    for (auto& v : mesh.vertices) {
      float sum = v.weights[0] + v.weights[1] + v.weights[2] + v.weights[3];
      ASSERT_NEAR(sum, 1, 1e-4f);
      // Checked for all four slots, unused ones with weight 0 included, since the index may be
      // used to look up a matrix before the weight is applied. ASSERT stops at the first bad
      // vertex, where EXPECT could report thousands.
      for (int k = 0; k < 4; ++k) ASSERT_LT(v.joints[k], m.bones.size());
    }
}

TEST(Models, AClipSampledAtGivenTimesGivesTheKeyedPoses) {
  ModelAsset m;
  std::string error;
  ASSERT_TRUE(loadGltfModel(humanoidPath(), m, error)) << error;
  const AnimationClip* death = m.findClip("death_front");
  ASSERT_NE(death, nullptr);
  // Sampling writes the channels a clip has and leaves the rest, so the pose has to start from
  // something complete.
  auto pose = m.restPose();
  int hips = m.findBone("Hips");
  death->sample(0, pose);
  EXPECT_NEAR(pose[size_t(hips)].position.y, 1.0f, 0.02f) << "standing at the start";
  death->sample(death->duration, pose);
  EXPECT_LT(pose[size_t(hips)].position.y, 0.3f) << "on the ground at the end";
  // Hips has no parent, so its own rotation is already its rotation in the model. Below -0.9 means
  // within about 26 degrees of pointing straight back.
  Vec3 spineUp = pose[size_t(hips)].rotation * Vec3::up();
  EXPECT_LT(spineUp.z, -0.9f) << "a shot from the front lays it on its back, head towards -z";
  death->sample(death->duration + 5, pose);
  EXPECT_LT(pose[size_t(hips)].position.y, 0.3f) << "past the end holds the last key";

  // A clip with known keys: a quarter turn over a second, linear and held.
  auto arm = test::armModel();
  // turnClip sets a key each 0.1 s, 9 degrees apart. At 0.25 s the sample falls between the keys
  // of 18 and 27 degrees and gives 22.5; times of -1 and 3 hold the first and last key.
  AnimationClip c = test::turnClip("turn", 1, 90, 1);
  auto p = arm->restPose();
  struct Case {
    float t, yaw;
  } cases[] = {{0, 0}, {0.25f, 22.5f}, {0.5f, 45}, {1, 90}, {-1, 0}, {3, 90}};
  for (auto& k : cases) {
    c.sample(k.t, p);
    EXPECT_NEAR(test::yawOf(p[1]), k.yaw, 0.3f) << "t = " << k.t;
    EXPECT_EQ(p[1].position, Vec3(1, 0, 0)) << "channels the clip lacks keep their pose";
  }
  c.channels[0].step = true;
  // Just before the key at 0.5 s: blending would give about 44 degrees, while holding the key at
  // 0.4 s gives 36.
  c.sample(0.49f, p);
  EXPECT_NEAR(test::yawOf(p[1]), 36, 0.3f) << "a stepped channel holds the key at 0.4 s";
}

TEST(Models, AModelWrittenAndReadBackKeepsItsSkeletonMeshAndClips) {
  auto arm = test::armModel();
  // Bone 2 turns 60 degrees in 2 s, so a sample at 1 s must read 30 after the round trip.
  arm->clips.push_back(test::turnClip("turn", 2, 60, 2));
  arm->materials.push_back({"Cloth", {0.5f, 0.25f, 0.1f, 1}, "cloth", 0.6f, 0.1f, "cloth_normal", 0.5f});
  ModelMesh mesh;
  mesh.name = "Sleeve";
  mesh.material = 0;
  mesh.skinned = true;
  // The three vertices differ in z, joint and tangent, so a swapped order or a mirror applied on
  // one side alone would show. The last one has a negative direction and handedness to see that
  // both signs survive.
  for (int i = 0; i < 3; ++i) {
    ModelVertex v;
    v.position = {float(i), i == 1 ? 1.0f : 0.0f, 0.25f * float(i)};
    v.normal = {0, 0, -1};
    v.joints[0] = uint8_t(i + 1);
    v.tangent[0] = i == 2 ? -1.0f : 1.0f;
    v.tangent[3] = i == 2 ? -1.0f : 1.0f;
    mesh.vertices.push_back(v);
  }
  mesh.tangents = true;
  mesh.indices = {0, 1, 2};
  arm->meshes.push_back(mesh);
  auto dir = scratchDir("roundtrip");
  std::string error;
  ASSERT_TRUE(writeGltfModel(*arm, (dir / "arm.gltf").string(), error)) << error;
  ModelAsset back;
  ASSERT_TRUE(loadGltfModel((dir / "arm.gltf").string(), back, error)) << error;
  ASSERT_EQ(back.bones.size(), 4u);
  EXPECT_EQ(back.bones[3].name, "Hand");
  EXPECT_EQ(back.bones[2].rest.position, Vec3(1, 0, 0)) << "the mirror at the file's edge undoes itself";
  ASSERT_EQ(back.meshes.size(), 1u);
  EXPECT_EQ(back.meshes[0].vertices[2].position, Vec3(2, 0, 0.5f));
  // Mirroring one axis turns a triangle's winding round, so the order comes back as 0, 1, 2 only
  // if writing and reading treat it alike.
  EXPECT_EQ(back.meshes[0].indices, (std::vector<uint32_t>{0, 1, 2})) << "winding kept";
  EXPECT_EQ(back.meshes[0].vertices[1].joints[0], 2);
  EXPECT_EQ(back.materials[0].texture, "cloth");
  EXPECT_EQ(back.materials[0].normalTexture, "cloth_normal");
  EXPECT_NEAR(back.materials[0].normalScale, 0.5f, 1e-6f);
  ASSERT_TRUE(back.meshes[0].tangents);
  EXPECT_NEAR(back.meshes[0].vertices[0].tangent[0], 1, 1e-6f) << "tangents keep their direction through the mirror";
  EXPECT_NEAR(back.meshes[0].vertices[2].tangent[0], -1, 1e-6f);
  EXPECT_EQ(back.meshes[0].vertices[0].tangent[3], 1);
  EXPECT_EQ(back.meshes[0].vertices[2].tangent[3], -1) << "and their handedness";
  EXPECT_NEAR(back.materials[0].baseColor.g, 0.25f, 1e-6f);
  ASSERT_NE(back.findClip("turn"), nullptr);
  auto p = back.restPose();
  back.findClip("turn")->sample(1, p);
  EXPECT_NEAR(test::yawOf(p[2]), 30, 0.3f) << "rotations keep their sense through the mirror";
  fs::remove_all(dir);
}

TEST(Models, ABrokenFileIsRefusedWholeWithAnErrorNamingTheFileAndThePart) {
  auto dir = scratchDir("broken");
  std::string error;
  // Each broken file below is this good one with a single place changed, so the error can be
  // traced to that change.
  ASSERT_TRUE(writeGltfModel(*test::armModel(), (dir / "good.gltf").string(), error)) << error;
  std::ifstream in(dir / "good.gltf");
  std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  };
  // Fails the test if the text to change is not in the file. Otherwise a change in how the writer
  // lays out its output would leave the case with a valid file and no hint why.
  auto replace = [&](std::string s, const std::string& from, const std::string& to) {
    auto at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
  };
  // The arm has no mesh or clip, so its buffer is four bind matrices of 16 floats, 4 * 64 = 256
  // bytes; claiming 4000 promises data that is not there. An empty text means that the file is
  // never written.
  struct Case {
    std::string file, text, expect;
  } cases[] = {
      {"missing.gltf", "", "missing.gltf"},
      {"text.gltf", "this is not JSON", "text.gltf"},
      {"short.gltf", replace(good, "\"byteLength\": 256", "\"byteLength\": 4000"), "short.gltf"},
      {"joint.gltf", replace(good, "\"joints\": [", "\"joints\": [ 40,"), "skins[0].joints[0]: is not a node"},
      {"accessor.gltf", replace(good, "\"inverseBindMatrices\": 0", "\"inverseBindMatrices\": 99"),
       "skins[0].inverseBindMatrices: no accessor 99"},
  };
  for (auto& c : cases) {
    std::string path = c.text.empty() ? (dir / c.file).string() : write(c.file, c.text);
    ModelAsset out;
    // Marks to recognise afterwards: a loader that filled the result before it found the fault
    // would leave the arm's four bones in place of these two.
    out.name = "kept";
    out.bones.resize(2);
    std::string err;
    EXPECT_FALSE(loadGltfModel(path, out, err)) << c.file;
    EXPECT_NE(err.find(c.expect), std::string::npos) << c.file << ": " << err;
    // The error begins with the bare file name, not with the folder it was loaded from.
    EXPECT_EQ(err.rfind(c.file, 0), 0u) << "the error starts with the file: " << err;
    EXPECT_EQ(out.bones.size(), 2u) << c.file << ": nothing half-loaded";
    EXPECT_EQ(out.name, "kept");
  }
  fs::remove_all(dir);
}

TEST(Models, TheLibraryPrefersADroppedInFileAndLogsAMissingOneOnce) {
  test::SceneFixture f;
  auto dir = scratchDir("library");
  AssetLibrary& lib = AssetLibrary::of(f.rt());
  // Points the library at the scratch folder in place of the generated assets, so the arm written
  // below is the model it finds.
  lib.generatedOverride = dir.string();
  std::string error;
  fs::create_directories(dir / "models");
  ASSERT_TRUE(writeGltfModel(*test::armModel(), (dir / "models" / "arm.gltf").string(), error)) << error;
  auto m = lib.model("arm");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->bones.size(), 4u);
  // Compares pointers, so a second read of the same file would fail here even with equal contents.
  EXPECT_EQ(lib.model("arm"), m) << "read once, shared";
  EXPECT_EQ(lib.model("nothing"), nullptr);
  EXPECT_EQ(lib.model("nothing"), nullptr);
  int missing = 0;
  // Each comparison adds 0 or 1, so this counts the matching lines: two failed requests must leave
  // one.
  for (auto& l : f.log().lines()) missing += l.text.rfind("Model \"nothing\": no nothing.gltf", 0) == 0;
  EXPECT_EQ(missing, 1) << f.log().dump();
  // From the models folder this path leads back to the arm.gltf that does exist, so null means the
  // name itself was refused and not that a file was missing.
  EXPECT_EQ(lib.model("../models/arm"), nullptr) << "names never walk out of the asset folders";
  fs::remove_all(dir);
}

// A texture's normal map comes from beside it: a generated texture keeps
// its generated map unless one is dropped in; a dropped-in texture is never
// bumped by the generated map of its placeholder.
TEST(Models, ANormalMapGoesWithItsTextureAndADroppedInOneReplacesIt) {
  struct Case {
    const char* name;
    bool contentTexture, contentMap;
    const char* want;  // "generated", "content" or "" (none)
  } cases[] = {
      {"both generated", false, false, "generated"},
      {"a dropped-in map", false, true, "content"},
      {"a dropped-in texture alone", true, false, ""},
      {"both dropped in", true, true, "content"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dir = scratchDir("normalmaps");
    fs::create_directories(dir / "generated" / "textures");
    fs::create_directories(dir / "content" / "textures");
    // Gives Content::open a scene list to read, so that the folder opens as content although it
    // has no real scene.
    std::ofstream(dir / "content" / "scenes.json") << R"({"scenes": [{"name": "None", "file": "none.json"}]})";
    // The three letters are no real image; they are enough because the test compares paths and
    // never reads the picture.
    auto touch = [](const fs::path& p) { std::ofstream(p) << "png"; };
    touch(dir / "generated" / "textures" / "concrete.png");
    touch(dir / "generated" / "textures" / "concrete_normal.png");
    if (c.contentTexture) touch(dir / "content" / "textures" / "concrete.png");
    if (c.contentMap) touch(dir / "content" / "textures" / "concrete_normal.png");
    // Made anew for each case, so no library carries over paths it found for the case before, when
    // other files were in place.
    test::SceneFixture f;
    std::vector<ContentError> errors;
    auto content = Content::open((dir / "content").string(), errors);
    ASSERT_NE(content, nullptr);
    f.rt().setContent(content);
    AssetLibrary& lib = AssetLibrary::of(f.rt());
    lib.generatedOverride = (dir / "generated").string();
    // The folder name in the table becomes the full path expected; an empty one stays empty, for
    // no map at all.
    std::string want = std::string(c.want).empty() ? "" : (dir / c.want / "textures" / "concrete_normal.png").string();
    EXPECT_EQ(lib.normalMapPath("concrete"), want);
    EXPECT_EQ(lib.normalMapPath("plaster"), "") << "no texture, no map";
    EXPECT_EQ(lib.normalMapPath("../concrete"), "");
    fs::remove_all(dir);
  }
}

/*
 * Turns plain asset names into files and hands out loaded models and controllers or resolved
 * texture paths, one cache map for each kind. A lookup goes the same way in each case: ask the
 * cache, check the name, search the folders through find(), then load the file or keep its path.
 * The outcome is stored even when it is null or empty, so a bad name costs one search and one log
 * line. Content folders are searched before generated ones, and normal maps also depend on where
 * their base texture was found.
 */
#include "platform/animation/AssetLibrary.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/animation/GltfModel.h"
#include "platform/core/Log.h"
#include "platform/scene/Content.h"

namespace fs = std::filesystem;

namespace eng {

// The name is joined into file paths, so separators are refused and so is ".." at any place:
// "walk.v2" passes, "a..b" and "a/b" do not.
bool isPlainAssetName(std::string_view name) {
  if (name.empty() || name.size() > 128 || name == "." || name == "..") return false;
  // The cast matters: isalnum is undefined for negative values, which a plain char can hold for
  // bytes above 127.
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == ' ' || c == '.')) return false;
  return name.find("..") == std::string_view::npos;
}

AssetLibrary::AssetLibrary(Runtime& runtime) : rt_(runtime) {}

std::string AssetLibrary::generatedDir() {
  // An environment variable that is set but empty counts as unset. A set one is returned without
  // checking that the folder exists.
  if (const char* env = std::getenv("GAME_ASSET_DIR"); env && *env) return env;
  std::error_code ec;
  fs::path exe = fs::canonical("/proc/self/exe", ec);
  if (!ec) {
    // Two steps up from the executable: /srv/game/bin/run gives /srv/game/assets.
    fs::path beside = exe.parent_path().parent_path() / "assets";
    if (fs::is_directory(beside, ec)) return beside.string();
  }
#ifdef GAME_GENERATED_ASSET_DIR
  return GAME_GENERATED_ASSET_DIR;
#else
  return "assets";
#endif
}

std::string AssetLibrary::contentDir() const { return rt_.content() ? rt_.content()->root() : std::string(); }

std::string AssetLibrary::find(std::string_view sub, std::string_view name, std::initializer_list<const char*> exts,
                               bool generatedToo) const {
  std::error_code ec;
  std::vector<fs::path> roots;
  // Without a content folder this root is left out; an empty one would make the path relative to
  // the working directory.
  if (!contentDir().empty()) roots.push_back(fs::path(contentDir()) / sub);
  if (generatedToo) roots.push_back(fs::path(generatedOverride.empty() ? generatedDir() : generatedOverride) / sub);
  // Folders are the outer loop, so a .glb in the content wins over a .gltf among the generated
  // assets.
  for (auto& r : roots)
    for (const char* e : exts) {
      fs::path p = r / (std::string(name) + e);
      if (fs::is_regular_file(p, ec)) return p.string();
    }
  return {};
}

std::shared_ptr<const ModelAsset> AssetLibrary::model(std::string_view name) {
  if (auto it = models_.find(name); it != models_.end()) return it->second;
  std::shared_ptr<const ModelAsset> result;
  if (!isPlainAssetName(name)) {
    log::error("Model \"{}\": not a plain asset name (letters, digits, _ - . and spaces)", name);
  } else if (std::string path = find("models", name, {".gltf", ".glb"}, true); path.empty()) {
    log::error("Model \"{}\": no {}.gltf in the content's models folder or the generated assets ({})", name, name,
               generatedOverride.empty() ? generatedDir() : generatedOverride);
  } else {
    auto m = std::make_shared<ModelAsset>();
    // Set before loading, because loadGltfModel keeps a name already given and otherwise takes the
    // file's stem.
    m->name = std::string(name);
    std::string error;
    if (loadGltfModel(path, *m, error)) result = m;
    else log::error("Model \"{}\" not loaded: {}", name, error);
  }
  // Also stores null after a failure, which is what stops a second try.
  models_.emplace(std::string(name), result);
  return result;
}

std::shared_ptr<const AnimatorController> AssetLibrary::controller(std::string_view name) {
  if (auto it = controllers_.find(name); it != controllers_.end()) return it->second;
  std::shared_ptr<const AnimatorController> result;
  if (!isPlainAssetName(name)) {
    log::error("Animation controller \"{}\": not a plain asset name", name);
  } else if (std::string path = find("animation", name, {".json"}, false); path.empty()) {
    log::error("Animation controller \"{}\": no animation/{}.json in the content folder", name, name);
  } else {
    // A file that cannot be opened reaches parse() as empty text.
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string error;
    auto c = AnimatorController::parse(ss.str(), "animation/" + std::string(name) + ".json", error);
    if (c) {
      c->name = std::string(name);
      result = c;
    } else {
      log::error("Animation controller \"{}\" not loaded: {}", name, error);
    }
  }
  controllers_.emplace(std::string(name), result);
  return result;
}

std::string AssetLibrary::texturePath(std::string_view name) {
  if (auto it = textures_.find(name); it != textures_.end()) return it->second;
  std::string path;
  if (!isPlainAssetName(name)) log::error("Texture \"{}\": not a plain asset name", name);
  else if (path = find("textures", name, {".png"}, true); path.empty())
    log::warning("Texture \"{}\": no {}.png in the content's textures folder or the generated assets; drawn plain",
                 name, name);
  textures_.emplace(std::string(name), path);
  return path;
}

std::string AssetLibrary::normalMapPath(std::string_view name) {
  if (auto it = normalMaps_.find(name); it != normalMaps_.end()) return it->second;
  std::string path;
  // The suffix adds 7 characters, so the longer name is checked against the length limit as well.
  std::string stem = std::string(name) + "_normal";
  if (isPlainAssetName(name) && isPlainAssetName(stem)) {
    path = find("textures", stem, {".png"}, false);
    // The base texture is only looked up when the content has no map of its own.
    std::string albedo = path.empty() ? texturePath(name) : std::string();
    if (!albedo.empty()) {
      std::string generated = find("textures", stem, {".png"}, true);
      // No map in the content, so this one is generated: it only goes with
      // the generated texture, from the same folder.
      if (!generated.empty() && fs::path(generated).parent_path() == fs::path(albedo).parent_path()) path = generated;
    }
  }
  normalMaps_.emplace(std::string(name), path);
  return path;
}

void AssetLibrary::addModel(const std::string& name, std::shared_ptr<const ModelAsset> model) {
  // Assignment replaces an earlier entry, a cached failure included; holders of the old pointer
  // keep the old asset.
  models_[name] = std::move(model);
}
void AssetLibrary::addController(const std::string& name, std::shared_ptr<const AnimatorController> controller) {
  controllers_[name] = std::move(controller);
}

}  // namespace eng

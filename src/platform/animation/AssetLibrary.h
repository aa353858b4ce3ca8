#pragma once
// Where models, textures and animation controllers come from, by name:
//
//   models       "<name>.gltf" (or .glb) in content/models, else in the
//                generated assets' models folder
//   textures     "<name>.png" in content/textures, else generated textures;
//                a texture's normal map is "<name>_normal.png" beside it
//   controllers  "<name>.json" in content/animation
//
// The generated assets are made at build time (the asset maker); a file of
// the same name in the content folder replaces one. Each asset is read once
// and shared; one that fails is logged once (file and part) and stays
// failed, so nothing half-loaded is ever used.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/animation/AnimatorController.h"
#include "platform/animation/ModelAsset.h"
#include "platform/scene/Runtime.h"

namespace eng {

class AssetLibrary : public RuntimeModule {
 public:
  explicit AssetLibrary(Runtime& runtime);
  static AssetLibrary& of(Runtime& runtime) { return runtime.module<AssetLibrary>(); }

  // Null (logged once) when missing or bad.
  std::shared_ptr<const ModelAsset> model(std::string_view name);
  std::shared_ptr<const AnimatorController> controller(std::string_view name);
  // The file a texture name resolves to; empty (logged once) when none.
  std::string texturePath(std::string_view name);
  // The normal map of texture `name`: "<name>_normal.png" in the content's
  // textures, else the generated one, but only while the texture itself is
  // the generated one (a dropped-in picture is not bumped by the
  // placeholder's noise). Empty, and quiet, when there is none.
  std::string normalMapPath(std::string_view name);

  // For tests and tools: an asset given in memory.
  void addModel(const std::string& name, std::shared_ptr<const ModelAsset> model);
  void addController(const std::string& name, std::shared_ptr<const AnimatorController> controller);

  // The folder of generated assets: GAME_ASSET_DIR, else "assets" beside
  // the binaries' folder, else the build's own.
  static std::string generatedDir();
  std::string contentDir() const;
  // Overrides generatedDir() (tests).
  std::string generatedOverride;

 private:
  std::string find(std::string_view sub, std::string_view name, std::initializer_list<const char*> exts,
                   bool generatedToo) const;
  Runtime& rt_;
  std::map<std::string, std::shared_ptr<const ModelAsset>, std::less<>> models_;
  std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>> controllers_;
  std::map<std::string, std::string, std::less<>> textures_;
  std::map<std::string, std::string, std::less<>> normalMaps_;
};

// A content name is a plain file stem: no folders, no "..".
bool isPlainAssetName(std::string_view name);

}  // namespace eng

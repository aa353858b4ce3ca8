#pragma once
// The content index: the scene list (build order gives scene numbers) and
// the prefabs under the content folder. Names used in content are looked up
// here, never used as raw file paths.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Desc.h"
#include "platform/scene/WorldLimits.h"

namespace eng {

// Limits of content files a designer never meets and a broken or hostile
// file always does (docs/scene-format.md lists them).
inline constexpr size_t kMaxObjectDepth = 64;        // levels of children, placed prefabs included
inline constexpr size_t kMaxPrefabChain = 16;        // prefabs placing prefabs placing ...
inline constexpr size_t kMaxSceneObjects = 100000;   // objects of one file, placed prefabs included
inline constexpr size_t kMaxSceneListLength = 1000;  // scenes in the scene list

class Content {
 public:
  // Reads "scenes.json" and indexes "prefabs/**.json" under root. Null with
  // errors when the scene list is missing or bad.
  static std::shared_ptr<Content> open(const std::string& root, std::vector<ContentError>& errors);
  // An empty index (tests that parse scenes from strings).
  static std::shared_ptr<Content> empty();

  const std::string& root() const { return root_; }
  int sceneCount() const { return int(scenes_.size()); }
  // -1 when unknown.
  int sceneNumber(std::string_view name) const;
  std::string sceneName(int number) const;
  bool hasPrefab(std::string_view name) const { return prefabFiles_.count(std::string(name)) > 0; }
  // Every indexed prefab's name, in name order.
  std::vector<std::string> prefabNames() const;
  // The scene list's file of a scene (relative to root); "" when unknown.
  std::string sceneFile(int number) const;

  // Parsed and checked; null with every error when the file is bad.
  std::shared_ptr<const SceneDesc> scene(int number, std::vector<ContentError>& errors);
  std::shared_ptr<const SceneDesc> scene(std::string_view name, std::vector<ContentError>& errors);
  std::shared_ptr<const SceneDesc> sceneFromFile(const std::string& path, std::vector<ContentError>& errors);
  PrefabRef prefab(std::string_view name, std::vector<ContentError>& errors);

  // Parses JSON text as a scene or prefab; `fileName` names it in errors.
  std::shared_ptr<const SceneDesc> parseScene(std::string_view json, const std::string& fileName,
                                              std::vector<ContentError>& errors);
  PrefabRef parsePrefab(std::string_view json, const std::string& fileName, std::vector<ContentError>& errors);
  // Registers a prefab from JSON text under a name (tests, tools).
  bool addPrefab(const std::string& name, std::string_view json, std::vector<ContentError>& errors);

 private:
  struct SceneEntry {
    std::string name;
    std::string file;  // relative to root
  };
  std::string root_;
  std::vector<SceneEntry> scenes_;
  std::map<std::string, std::string> prefabFiles_;  // name -> relative path
  std::map<std::string, PrefabRef> prefabCache_;
  std::vector<std::string> loadingPrefabs_;  // cycle guard
  friend class SceneParser;
};

// Prints content errors to the log as errors, one line each.
void logContentErrors(const std::vector<ContentError>& errors);

}  // namespace eng

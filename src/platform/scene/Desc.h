#pragma once
// Descriptions of objects and scenes: what a scene or prefab file says, and
// what instantiate builds from. References inside a description point at
// description-local ids, so each build gets its own copies.
#include <memory>
#include <string>
#include <vector>

#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"
#include "platform/scene/Value.h"

namespace eng {

struct TypeInfo;
struct FieldInfo;

struct ComponentDesc {
  const TypeInfo* type = nullptr;
  bool enabled = true;
  std::vector<std::pair<const FieldInfo*, Value>> fields;
};

struct ObjectDesc {
  int localId = -1;
  std::string name;
  std::string tag = "Untagged";
  int layer = 0;
  bool active = true;
  Vec3 position;
  Quat rotation;
  Vec3 scale = Vec3::one();
  std::vector<ComponentDesc> components;
  std::vector<ObjectDesc> children;
};

struct SceneDesc {
  std::string name;
  std::string file;
  int number = -1;  // position in the scene list, -1 when loaded from a path
  std::vector<ObjectDesc> roots;
};

// One problem in a content file: "FILE: JSON_PATH: message".
struct ContentError {
  std::string file;
  std::string path;
  std::string message;
  std::string text() const { return file + ": " + (path.empty() ? "/" : path) + ": " + message; }
};

}  // namespace eng

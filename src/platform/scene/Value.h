#pragma once
// A designer value: what a scene file sets on a field, what a SceneEvent call
// or a message carries as its argument, what the inspector shows.
#include <memory>
#include <string>
#include <vector>

#include "platform/math/Color4.h"
#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"
#include "platform/scene/Handle.h"

namespace eng {

class SceneObject;
class SceneComponent;
class SceneEvent;
struct ObjectDesc;

// Record: a plain struct of designer fields (its values in `list`, in the
// order the struct declares them).
enum class ValueKind { None, Bool, Int, Float, String, Vec3, Quat, Color, Object, Component, Prefab, Event, List, Record };
const char* valueKindName(ValueKind k);

// A prefab as loaded from content: the description an instantiate builds from.
using PrefabRef = std::shared_ptr<const ObjectDesc>;

struct Value {
  ValueKind kind = ValueKind::None;
  bool b = false;
  long long i = 0;
  double f = 0;
  std::string s;
  Vec3 v;
  Quat q;
  Color4 c;
  Ref<SceneObject> object;
  Ref<SceneComponent> component;
  // While a description is being built, references inside it point at
  // description-local ids instead of live objects (-1: none).
  int localId = -1;
  std::string componentType;  // for Component values inside descriptions
  PrefabRef prefab;
  std::shared_ptr<SceneEvent> event;
  std::vector<Value> list;  // List elements, or Record fields

  Value() = default;
  static Value none() { return {}; }
  static Value fromBool(bool x) { Value r; r.kind = ValueKind::Bool; r.b = x; return r; }
  static Value fromInt(long long x) { Value r; r.kind = ValueKind::Int; r.i = x; return r; }
  static Value fromFloat(double x) { Value r; r.kind = ValueKind::Float; r.f = x; return r; }
  static Value fromString(std::string x) { Value r; r.kind = ValueKind::String; r.s = std::move(x); return r; }
  static Value fromVec3(Vec3 x) { Value r; r.kind = ValueKind::Vec3; r.v = x; return r; }
  static Value fromQuat(Quat x) { Value r; r.kind = ValueKind::Quat; r.q = x; return r; }
  static Value fromColor(Color4 x) { Value r; r.kind = ValueKind::Color; r.c = x; return r; }
  static Value fromObject(SceneObject* o);
  static Value fromComponent(SceneComponent* c);
  bool isNone() const { return kind == ValueKind::None; }
};

}  // namespace eng

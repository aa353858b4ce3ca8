/*
 * Keeps the process-wide table of component types, reached by C++ type or by registered name.
 * Declaring a type only stores its describe function; the first lookup that needs the type runs
 * it, which fills in the fields, operations and routines that the TypeInfo searches scan.
 */
#include "platform/scene/Reflection.h"

#include <map>
#include <unordered_map>

#include "platform/core/Log.h"
#include "platform/scene/SceneObject.h"

namespace eng {

namespace types {
namespace {
struct Registry {
  // Owned through pointers so a TypeInfo keeps its address when the map rehashes; byName, pending
  // and TypeInfo::of hold raw pointers to it.
  std::unordered_map<std::type_index, std::unique_ptr<TypeInfo>> byType;
  std::map<std::string, TypeInfo*, std::less<>> byName;
  std::unordered_map<TypeInfo*, Describe> pending;
};
// Built on first call, so registrars in any .cpp can use it whatever the static initialization
// order.
Registry& registry() {
  static Registry* r = new Registry();  // lives to the very end of the process
  return *r;
}
}  // namespace

TypeInfo& entry(std::type_index t) {
  auto& r = registry();
  auto it = r.byType.find(t);
  if (it != r.byType.end()) return *it->second;
  auto info = std::make_unique<TypeInfo>();
  info->cppType = t;
  TypeInfo* raw = info.get();
  r.byType.emplace(t, std::move(info));
  return *raw;
}

void declare(std::type_index t, std::string name, Describe describe) {
  auto& r = registry();
  TypeInfo& info = entry(t);
  info.name = std::move(name);
  info.registered = true;
  r.byName[info.name] = &info;
  r.pending[&info] = describe;
}

void describeIfNeeded(TypeInfo& info) {
  auto& r = registry();
  auto it = r.pending.find(&info);
  if (it == r.pending.end()) return;
  Describe d = it->second;
  // Erased before the call, so a describe that comes back to its own type returns at once instead
  // of recursing.
  r.pending.erase(it);
  d(info);
}

const TypeInfo* find(std::string_view name) {
  auto& r = registry();
  auto it = r.byName.find(name);
  if (it == r.byName.end()) return nullptr;
  describeIfNeeded(*it->second);
  return it->second;
}

std::vector<const TypeInfo*> all() {
  std::vector<const TypeInfo*> out;
  for (auto& [name, info] : registry().byName) {
    describeIfNeeded(*info);
    out.push_back(info);
  }
  return out;
}

}  // namespace types

const FieldInfo* TypeInfo::field(std::string_view n) const {
  for (auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

// Overloads differ by arity: "Open" with 0 and with 1 argument are separate entries.
const OperationInfo* TypeInfo::operation(std::string_view n, int arity) const {
  for (auto& o : operations)
    if (o.name == n && o.arity == arity) return &o;
  return nullptr;
}

bool TypeInfo::hasOperation(std::string_view n) const {
  for (auto& o : operations)
    if (o.name == n) return true;
  return false;
}

const RoutineInfo* TypeInfo::routine(std::string_view n) const {
  for (auto& r : routines)
    if (r.name == n) return &r;
  return nullptr;
}

std::vector<std::pair<std::string, Value>> TypeInfo::defaults() const {
  std::vector<std::pair<std::string, Value>> out;
  // Abstract types have no create, so they give an empty list.
  if (!create) return out;
  auto sample = create();
  for (auto& f : fields) out.emplace_back(f.name, f.get(*sample));
  return out;
}

}  // namespace eng

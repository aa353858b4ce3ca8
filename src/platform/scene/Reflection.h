#pragma once
// The one type registry: every component type registers its name, its
// designer fields (with types and defaults) and its scene-callable
// operations and routines. Scene loading, prefab copies, SceneEvents,
// messages by name and the debug inspector all read it.
//
// Registration, in the component's .cpp:
//
//   ENG_COMPONENT(Door) {
//     t.field("openAngle", &Door::openAngle, "swing [deg, 0..180]")
//      .field("onOpened", &Door::onOpened)
//      .op("Open", &Door::Open)
//      .op("SetLocked", &Door::SetLocked)
//      .routine("Swing", &Door::Swing);
//   }
//
// What a field accepts beyond its kind is declared right after it, and the
// scene loader checks it on the whole file before anything is built:
//
//     t.field("radius", &NavAgent::radius, "radius [m, 0.01..100]").range(0.01, 100)
//      .field("volume", &Music::volume, "loudness [0..1]").clampTo(0, 1)  // clamped, with a warning
//      .field("area", &NavLink::area).oneOf({"Walkable", "Jump"})
//      .field("points", &Route::points).maxCount(256);
//
// Without a declaration a number must still be finite and fit its C++ type
// (an int field takes no 2^32, a float field no 1e308), a name-spelled enum
// one of its names, and a list at most kMaxListLength elements.
//
// What no single field can say (a triangle list whose indices exceed its
// vertices) a component checks itself, also before anything is built:
//
//     t.check([](const Renderer& r, FieldChecks& out) {
//       if (...) out.error("triangles/4", "vertex 9 of a mesh with 4 vertices");
//     });
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/scene/Routine.h"
#include "platform/scene/SceneComponent.h"
#include "platform/scene/SceneEvent.h"
#include "platform/scene/Value.h"

namespace eng {

// ---- conversions between C++ types and Values -----------------------------

SceneComponent* findComponentMatching(SceneObject* object, bool (*match)(const SceneComponent*));

template <class T, class = void>
struct ValueTraits;  // undefined: the type cannot be a field or argument

template <>
struct ValueTraits<bool> {
  static constexpr ValueKind kind = ValueKind::Bool;
  static bool from(const Value& v, bool& out) {
    if (v.kind == ValueKind::Bool) { out = v.b; return true; }
    if (v.kind == ValueKind::Int) { out = v.i != 0; return true; }
    return false;
  }
  static Value to(bool x) { return Value::fromBool(x); }
};
template <class T>
struct ValueTraits<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static constexpr ValueKind kind = ValueKind::Int;
  static bool from(const Value& v, T& out) {
    if (v.kind == ValueKind::Int) { out = T(v.i); return true; }
    if (v.kind == ValueKind::Float && v.f == double((long long)v.f)) { out = T(v.f); return true; }
    if (v.kind == ValueKind::Bool) { out = T(v.b); return true; }
    return false;
  }
  static Value to(T x) { return Value::fromInt((long long)x); }
};
template <class T>
struct ValueTraits<T, std::enable_if_t<std::is_enum_v<T>>> {
  static constexpr ValueKind kind = ValueKind::Int;
  static bool from(const Value& v, T& out) {
    if (v.kind != ValueKind::Int) return false;
    out = T(v.i);
    return true;
  }
  static Value to(T x) { return Value::fromInt((long long)x); }
};
template <class T>
struct ValueTraits<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static constexpr ValueKind kind = ValueKind::Float;
  static bool from(const Value& v, T& out) {
    if (v.kind == ValueKind::Float) { out = T(v.f); return true; }
    if (v.kind == ValueKind::Int) { out = T(v.i); return true; }
    return false;
  }
  static Value to(T x) { return Value::fromFloat(double(x)); }
};
template <>
struct ValueTraits<std::string> {
  static constexpr ValueKind kind = ValueKind::String;
  static bool from(const Value& v, std::string& out) {
    if (v.kind != ValueKind::String) return false;
    out = v.s;
    return true;
  }
  static Value to(const std::string& x) { return Value::fromString(x); }
};
template <>
struct ValueTraits<Vec3> {
  static constexpr ValueKind kind = ValueKind::Vec3;
  static bool from(const Value& v, Vec3& out) {
    if (v.kind != ValueKind::Vec3) return false;
    out = v.v;
    return true;
  }
  static Value to(Vec3 x) { return Value::fromVec3(x); }
};
template <>
struct ValueTraits<Quat> {
  static constexpr ValueKind kind = ValueKind::Quat;
  static bool from(const Value& v, Quat& out) {
    if (v.kind == ValueKind::Quat) { out = v.q; return true; }
    if (v.kind == ValueKind::Vec3) { out = Quat::euler(v.v); return true; }  // Euler degrees
    return false;
  }
  static Value to(Quat x) { return Value::fromQuat(x); }
};
template <>
struct ValueTraits<Color4> {
  static constexpr ValueKind kind = ValueKind::Color;
  static bool from(const Value& v, Color4& out) {
    if (v.kind != ValueKind::Color) return false;
    out = v.c;
    return true;
  }
  static Value to(Color4 x) { return Value::fromColor(x); }
};
template <>
struct ValueTraits<Ref<SceneObject>> {
  static constexpr ValueKind kind = ValueKind::Object;
  static bool from(const Value& v, Ref<SceneObject>& out);
  static Value to(const Ref<SceneObject>& x);
};
template <>
struct ValueTraits<SceneObject*> {
  static constexpr ValueKind kind = ValueKind::Object;
  static bool from(const Value& v, SceneObject*& out);
  static Value to(SceneObject* x) { return Value::fromObject(x); }
};
template <class C>
struct ValueTraits<Ref<C>, std::enable_if_t<std::is_base_of_v<SceneComponent, C>>> {
  static constexpr ValueKind kind = ValueKind::Component;
  static bool matches(const SceneComponent* c) { return dynamic_cast<const C*>(c) != nullptr; }
  static bool from(const Value& v, Ref<C>& out) {
    if (v.kind == ValueKind::None) { out = nullptr; return true; }
    if (v.kind == ValueKind::Component) { out = Ref<C>(dynamic_cast<C*>(v.component.get())); return true; }
    if (v.kind == ValueKind::Object) {
      out = Ref<C>(dynamic_cast<C*>(findComponentMatching(v.object.get(), &matches)));
      return true;
    }
    return false;
  }
  static Value to(const Ref<C>& x) { return Value::fromComponent(x.get()); }
};
template <class C>
struct ValueTraits<C*, std::enable_if_t<std::is_base_of_v<SceneComponent, C>>> {
  static constexpr ValueKind kind = ValueKind::Component;
  static bool from(const Value& v, C*& out) {
    Ref<C> r;
    if (!ValueTraits<Ref<C>>::from(v, r)) return false;
    out = r.get();
    return true;
  }
  static Value to(C* x) { return Value::fromComponent(x); }
};
template <>
struct ValueTraits<PrefabRef> {
  static constexpr ValueKind kind = ValueKind::Prefab;
  static bool from(const Value& v, PrefabRef& out) {
    if (v.kind == ValueKind::None) { out = nullptr; return true; }
    if (v.kind != ValueKind::Prefab) return false;
    out = v.prefab;
    return true;
  }
  static Value to(const PrefabRef& x) {
    Value r;
    r.kind = ValueKind::Prefab;
    r.prefab = x;
    return r;
  }
};
template <>
struct ValueTraits<SceneEvent> {
  static constexpr ValueKind kind = ValueKind::Event;
  static bool from(const Value& v, SceneEvent& out) {
    if (v.kind == ValueKind::None) { out = SceneEvent(); return true; }
    if (v.kind != ValueKind::Event || !v.event) return false;
    out.setCalls(v.event->calls());
    return true;
  }
  static Value to(const SceneEvent& x) {
    Value r;
    r.kind = ValueKind::Event;
    r.event = std::make_shared<SceneEvent>();
    r.event->setCalls(x.calls());
    return r;
  }
};
template <class E>
struct ValueTraits<std::vector<E>> {
  static constexpr ValueKind kind = ValueKind::List;
  static constexpr ValueKind elementKind = ValueTraits<E>::kind;
  static bool from(const Value& v, std::vector<E>& out) {
    if (v.kind != ValueKind::List) return false;
    std::vector<E> r(v.list.size());
    for (size_t i = 0; i < v.list.size(); ++i)
      if (!ValueTraits<E>::from(v.list[i], r[i])) return false;
    out = std::move(r);
    return true;
  }
  static Value to(const std::vector<E>& x) {
    Value r;
    r.kind = ValueKind::List;
    for (auto& e : x) r.list.push_back(ValueTraits<E>::to(e));
    return r;
  }
};

// ---- what a field accepts ------------------------------------------------------

inline constexpr size_t kMaxListLength = 65536;

struct FieldLimits {
  // Declared range of a number, of each component of a vector or colour, and
  // of each element of a list of numbers. Inclusive.
  double min = -HUGE_VAL, max = HUGE_VAL;
  // Out of range: clamped with a warning instead of refused.
  bool clamp = false;
  // The range of an integer field's C++ type.
  long long intMin = LLONG_MIN, intMax = LLONG_MAX;
  // Strings (and enums spelled by name): one of these, when any are given.
  std::vector<std::string> choices;
  size_t maxCount = kMaxListLength;  // lists
  bool declared() const { return min != -HUGE_VAL || max != HUGE_VAL; }
};

template <class T>
void integerLimitsOf(FieldLimits& l) {
  using L = std::numeric_limits<T>;
  l.intMin = L::min() < (long double)LLONG_MIN ? LLONG_MIN : (long long)L::min();
  l.intMax = L::max() > (long double)LLONG_MAX ? LLONG_MAX : (long long)L::max();
}

template <class V>
FieldLimits defaultLimitsOf() {
  FieldLimits l;
  if constexpr (requires { ValueTraits<V>::names; }) {
    for (auto n : ValueTraits<V>::names) l.choices.emplace_back(n);
  } else if constexpr (std::is_enum_v<V>) {
    integerLimitsOf<std::underlying_type_t<V>>(l);
  } else if constexpr (std::is_integral_v<V> && !std::is_same_v<V, bool>) {
    integerLimitsOf<V>(l);
  } else if constexpr (requires { typename V::value_type; } && !std::is_same_v<V, std::string>) {
    if constexpr (requires { ValueTraits<typename V::value_type>::kind; }) {
      FieldLimits e = defaultLimitsOf<typename V::value_type>();
      e.maxCount = kMaxListLength;
      return e;
    }
  }
  return l;
}

// The chained declarations of TypeBuilder and RecordBuilder.
inline void declareRange(FieldLimits& l, double lo, double hi, bool clamp) {
  l.min = lo;
  l.max = hi;
  l.clamp = clamp;
}

// ---- records: plain structs as designer values ------------------------------
//
//   struct TimedCall {
//     float time = 0;
//     SceneEvent event;
//     static void describe(eng::RecordBuilder<TimedCall>& r) {
//       r.name("TimedCall").field("time", &TimedCall::time).field("event", &TimedCall::event);
//     }
//   };
// A field of type TimedCall or std::vector<TimedCall> then reads from a JSON
// object (or a list of them) with those keys; missing keys keep the
// struct's defaults.

struct RecordInfo;

struct RecordField {
  std::string name;
  ValueKind kind = ValueKind::None;
  ValueKind elementKind = ValueKind::None;
  const RecordInfo* record = nullptr;  // for records and lists of records
  std::type_index valueType = typeid(void);  // the member's C++ type (content checks)
  FieldLimits limits;
  std::function<bool(void*, const Value&)> set;
  std::function<Value(const void*)> get;
};

struct RecordInfo {
  std::string name;
  std::vector<RecordField> fields;
  std::function<Value()> defaults;  // a default-constructed record as a Value
  int fieldIndex(std::string_view n) const {
    for (size_t i = 0; i < fields.size(); ++i)
      if (fields[i].name == n) return int(i);
    return -1;
  }
};

template <class T>
class RecordBuilder;

template <class T>
concept DescribedRecord = requires(RecordBuilder<T>& b) { T::describe(b); };

template <class T>
const RecordInfo& recordInfoOf();

template <class T>
constexpr const RecordInfo* recordOf() {
  if constexpr (DescribedRecord<T>) return &recordInfoOf<T>();
  else return nullptr;
}
template <class T>
struct RecordOfElement {
  static const RecordInfo* get() { return recordOf<T>(); }
};
template <class E>
struct RecordOfElement<std::vector<E>> {
  static const RecordInfo* get() { return recordOf<E>(); }
};

template <class T>
  requires DescribedRecord<T>
struct ValueTraits<T> {
  static constexpr ValueKind kind = ValueKind::Record;
  static bool from(const Value& v, T& out) {
    if (v.kind != ValueKind::Record) return false;
    const RecordInfo& info = recordInfoOf<T>();
    T r{};
    for (size_t i = 0; i < info.fields.size() && i < v.list.size(); ++i)
      if (!v.list[i].isNone() && !info.fields[i].set(&r, v.list[i])) return false;
    out = std::move(r);
    return true;
  }
  static Value to(const T& x) {
    const RecordInfo& info = recordInfoOf<T>();
    Value r;
    r.kind = ValueKind::Record;
    for (auto& f : info.fields) r.list.push_back(f.get(&x));
    return r;
  }
};

template <class T>
class RecordBuilder {
 public:
  explicit RecordBuilder(RecordInfo& info) : info_(info) {}
  // The name errors use ("an object with the fields of TimedCall").
  RecordBuilder& name(std::string n) {
    info_.name = std::move(n);
    return *this;
  }
  template <class M>
  RecordBuilder& field(std::string name, M T::*member) {
    using V = std::remove_cv_t<M>;
    RecordField f;
    f.name = std::move(name);
    f.kind = ValueTraits<V>::kind;
    if constexpr (requires { ValueTraits<V>::elementKind; }) f.elementKind = ValueTraits<V>::elementKind;
    f.record = RecordOfElement<V>::get();
    f.valueType = typeid(V);
    f.set = [member](void* o, const Value& v) { return ValueTraits<V>::from(v, static_cast<T*>(o)->*member); };
    f.get = [member](const void* o) { return ValueTraits<V>::to(static_cast<const T*>(o)->*member); };
    f.limits = defaultLimitsOf<V>();
    info_.fields.push_back(std::move(f));
    return *this;
  }
  // Limits of the field declared last (see TypeBuilder).
  RecordBuilder& range(double lo, double hi) { return declare([&](FieldLimits& l) { declareRange(l, lo, hi, false); }); }
  RecordBuilder& clampTo(double lo, double hi) { return declare([&](FieldLimits& l) { declareRange(l, lo, hi, true); }); }
  RecordBuilder& oneOf(std::vector<std::string> c) { return declare([&](FieldLimits& l) { l.choices = std::move(c); }); }
  RecordBuilder& maxCount(size_t n) { return declare([&](FieldLimits& l) { l.maxCount = n; }); }

 private:
  template <class F>
  RecordBuilder& declare(F&& f) {
    if (!info_.fields.empty()) f(info_.fields.back().limits);
    return *this;
  }
  RecordInfo& info_;
};

template <class T>
const RecordInfo& recordInfoOf() {
  static const RecordInfo* info = [] {
    auto* r = new RecordInfo();  // lives as long as the process, like the type registry
    r->name = typeid(T).name();
    RecordBuilder<T> b(*r);
    T::describe(b);
    r->defaults = [] { return ValueTraits<T>::to(T{}); };
    return r;
  }();
  return *info;
}

template <class T>
constexpr ValueKind elementKindOf() {
  if constexpr (requires { ValueTraits<T>::elementKind; }) return ValueTraits<T>::elementKind;
  else return ValueKind::None;
}

// ---- type descriptions -----------------------------------------------------

struct FieldInfo {
  std::string name;
  ValueKind kind;
  ValueKind elementKind = ValueKind::None;  // for lists
  const RecordInfo* record = nullptr;        // for records and lists of records
  std::type_index valueType = typeid(void);  // the member's C++ type (content checks)
  std::string doc;
  FieldLimits limits;
  std::function<bool(SceneComponent&, const Value&)> set;
  std::function<Value(const SceneComponent&)> get;
};

struct OperationInfo {
  std::string name;
  int arity = 0;
  ValueKind params[2] = {ValueKind::None, ValueKind::None};
  // Converts the arguments; false when one does not fit.
  std::function<bool(SceneComponent&, std::span<const Value>)> call;
};

struct RoutineInfo {
  std::string name;
  std::function<Routine(SceneComponent&)> create;
};

// What a component's own check (TypeBuilder::check) finds: problems that
// span several of its fields, each placed at the field (or "field/index")
// a designer should change. Any error refuses the file; a warning is logged
// with the file and path (a value the component will clamp itself).
class FieldChecks {
 public:
  struct Problem {
    std::string field;
    std::string message;
  };
  explicit FieldChecks(std::vector<std::string> setInFile = {}) : setInFile_(std::move(setInFile)) {}
  void error(std::string field, std::string message) { problems_.push_back({std::move(field), std::move(message)}); }
  void warning(std::string field, std::string message) { warnings_.push_back({std::move(field), std::move(message)}); }
  // Whether the file gave the field a value (a default is the component's
  // own business, not the designer's).
  bool inFile(std::string_view field) const {
    for (auto& f : setInFile_)
      if (f == field) return true;
    return false;
  }
  const std::vector<Problem>& problems() const { return problems_; }
  const std::vector<Problem>& warnings() const { return warnings_; }

 private:
  std::vector<std::string> setInFile_;
  std::vector<Problem> problems_, warnings_;
};

enum HookBits : uint32_t { kHookUpdate = 1, kHookFixedUpdate = 2, kHookLateUpdate = 4 };

struct TypeInfo {
  std::string name;
  std::type_index cppType = typeid(void);
  std::function<std::unique_ptr<SceneComponent>()> create;  // empty for abstract types
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> operations;
  std::vector<RoutineInfo> routines;
  int executionOrder = 0;
  uint32_t hooks = 0;
  bool registered = false;  // false for types only ever added from code
  // The component's check of its fields together; may be empty.
  std::function<void(const SceneComponent&, FieldChecks&)> check;

  const FieldInfo* field(std::string_view n) const;
  const OperationInfo* operation(std::string_view n, int arity) const;
  bool hasOperation(std::string_view n) const;
  const RoutineInfo* routine(std::string_view n) const;
  // Field defaults, read from a fresh instance.
  std::vector<std::pair<std::string, Value>> defaults() const;

  template <class T>
  static const TypeInfo& of();
};

namespace types {
// Registered types by name; null when unknown.
const TypeInfo* find(std::string_view name);
std::vector<const TypeInfo*> all();
TypeInfo& entry(std::type_index t);  // creates an empty entry on first use
using Describe = void (*)(TypeInfo&);
void declare(std::type_index t, std::string name, Describe describe);
void describeIfNeeded(TypeInfo& info);
}  // namespace types

template <class T>
uint32_t hookMaskOf() {
  uint32_t m = 0;
  if (!std::is_same_v<decltype(&T::update), void (SceneComponent::*)()>) m |= kHookUpdate;
  if (!std::is_same_v<decltype(&T::fixedUpdate), void (SceneComponent::*)()>) m |= kHookFixedUpdate;
  if (!std::is_same_v<decltype(&T::lateUpdate), void (SceneComponent::*)()>) m |= kHookLateUpdate;
  return m;
}

template <class T>
const TypeInfo& TypeInfo::of() {
  static TypeInfo* cached = [] {
    TypeInfo& info = types::entry(typeid(T));
    types::describeIfNeeded(info);
    if (info.name.empty()) info.name = typeid(T).name();
    info.hooks = hookMaskOf<T>();
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
      if (!info.create) info.create = [] { return std::unique_ptr<SceneComponent>(new T()); };
    return &info;
  }();
  return *cached;
}

// A member that wraps its value (reads as it, is written by assignment so
// that the owner hears of the change, e.g. a collider's shape field) is a
// field of the wrapped type.
template <class M>
struct FieldValueOf {
  using type = M;
};
template <class M>
  requires requires { typename M::wrapped_type; }
struct FieldValueOf<M> {
  using type = typename M::wrapped_type;
};

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  // Members of T or of one of its bases.
  template <class M, class B>
    requires std::is_base_of_v<B, T>
  TypeBuilder& field(std::string name, M B::*member, std::string doc = {}) {
    using V = typename FieldValueOf<std::remove_cv_t<M>>::type;
    FieldInfo f;
    f.name = std::move(name);
    f.kind = ValueTraits<V>::kind;
    f.elementKind = elementKindOf<V>();
    f.record = RecordOfElement<V>::get();
    f.valueType = typeid(V);
    f.doc = std::move(doc);
    f.set = [member](SceneComponent& c, const Value& v) {
      if constexpr (std::is_same_v<V, std::remove_cv_t<M>>) {
        return ValueTraits<V>::from(v, static_cast<T&>(c).*member);
      } else {
        V value = static_cast<T&>(c).*member;
        if (!ValueTraits<V>::from(v, value)) return false;
        static_cast<T&>(c).*member = std::move(value);
        return true;
      }
    };
    f.get = [member](const SceneComponent& c) {
      return ValueTraits<V>::to(static_cast<const V&>(static_cast<const T&>(c).*member));
    };
    f.limits = defaultLimitsOf<V>();
    info_.fields.push_back(std::move(f));
    return *this;
  }

  // What the field declared last accepts, checked when a file is loaded
  // (values set from code are the component's own business).
  // A number (or each component, or each element) within lo..hi; refused outside.
  TypeBuilder& range(double lo, double hi) { return declare([&](FieldLimits& l) { declareRange(l, lo, hi, false); }); }
  // The same, but a value outside is clamped with a warning.
  TypeBuilder& clampTo(double lo, double hi) { return declare([&](FieldLimits& l) { declareRange(l, lo, hi, true); }); }
  // A string that must be one of these.
  TypeBuilder& oneOf(std::vector<std::string> c) { return declare([&](FieldLimits& l) { l.choices = std::move(c); }); }
  // A list of at most n elements.
  TypeBuilder& maxCount(size_t n) { return declare([&](FieldLimits& l) { l.maxCount = n; }); }

  // Checks the fields together when a file is loaded, before anything is
  // built: on a fresh component holding the file's values (prefab overrides
  // applied), whose references and events are still unset.
  template <class F>
  TypeBuilder& check(F fn) {
    info_.check = [fn](const SceneComponent& c, FieldChecks& out) { fn(static_cast<const T&>(c), out); };
    return *this;
  }

  template <class R, class C>
    requires std::is_base_of_v<C, T>
  TypeBuilder& op(std::string name, R (C::*fn)()) {
    return addOp(std::move(name), 0, {}, [fn](SceneComponent& c, std::span<const Value>) {
      (static_cast<T&>(c).*fn)();
      return true;
    });
  }
  template <class R, class C, class A>
    requires std::is_base_of_v<C, T>
  TypeBuilder& op(std::string name, R (C::*fn)(A)) {
    using P = std::remove_cvref_t<A>;
    return addOp(std::move(name), 1, {ValueTraits<P>::kind}, [fn](SceneComponent& c, std::span<const Value> a) {
      P p{};
      if (a.size() < 1 || !ValueTraits<P>::from(a[0], p)) return false;
      (static_cast<T&>(c).*fn)(p);
      return true;
    });
  }
  template <class R, class C, class A, class B>
    requires std::is_base_of_v<C, T>
  TypeBuilder& op(std::string name, R (C::*fn)(A, B)) {
    using P = std::remove_cvref_t<A>;
    using Q = std::remove_cvref_t<B>;
    return addOp(std::move(name), 2, {ValueTraits<P>::kind, ValueTraits<Q>::kind},
                 [fn](SceneComponent& c, std::span<const Value> a) {
                   P p{};
                   Q q{};
                   if (a.size() < 2 || !ValueTraits<P>::from(a[0], p) || !ValueTraits<Q>::from(a[1], q)) return false;
                   (static_cast<T&>(c).*fn)(p, q);
                   return true;
                 });
  }

  template <class C>
    requires std::is_base_of_v<C, T>
  TypeBuilder& routine(std::string name, Routine (C::*fn)()) {
    info_.routines.push_back({std::move(name), [fn](SceneComponent& c) { return (static_cast<T&>(c).*fn)(); }});
    return *this;
  }

  // Inherits the fields, operations and routines of a registered base.
  template <class B>
  TypeBuilder& base() {
    static_assert(std::is_base_of_v<B, T>);
    const TypeInfo& b = TypeInfo::of<B>();
    info_.fields.insert(info_.fields.begin(), b.fields.begin(), b.fields.end());
    info_.operations.insert(info_.operations.begin(), b.operations.begin(), b.operations.end());
    info_.routines.insert(info_.routines.begin(), b.routines.begin(), b.routines.end());
    if (info_.executionOrder == 0) info_.executionOrder = b.executionOrder;
    if (!info_.check) info_.check = b.check;
    return *this;
  }

  TypeBuilder& executionOrder(int order) {
    info_.executionOrder = order;
    return *this;
  }

 private:
  template <class F>
  TypeBuilder& declare(F&& f) {
    if (!info_.fields.empty()) f(info_.fields.back().limits);
    return *this;
  }
  TypeBuilder& addOp(std::string name, int arity, std::initializer_list<ValueKind> params,
                     std::function<bool(SceneComponent&, std::span<const Value>)> call) {
    OperationInfo o;
    o.name = std::move(name);
    o.arity = arity;
    int i = 0;
    for (ValueKind k : params) o.params[i++] = k;
    o.call = std::move(call);
    info_.operations.push_back(std::move(o));
    return *this;
  }
  TypeInfo& info_;
};

template <class T>
struct TypeRegistrar {
  using DescribeFn = void (*)(TypeBuilder<T>&);
  TypeRegistrar(const char* name, DescribeFn fn) {
    describeFn() = fn;
    TypeInfo& e = types::entry(typeid(T));
    e.hooks = hookMaskOf<T>();
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
      e.create = [] { return std::unique_ptr<SceneComponent>(new T()); };
    types::declare(typeid(T), name, [](TypeInfo& info) {
      TypeBuilder<T> b(info);
      describeFn()(b);
    });
  }
  static DescribeFn& describeFn() {
    static DescribeFn fn = nullptr;
    return fn;
  }
};

}  // namespace eng

#define ENG_COMPONENT(T)                                                     \
  static void engDescribe_##T(::eng::TypeBuilder<T>& t);                     \
  static const ::eng::TypeRegistrar<T> engRegistrar_##T(#T, &engDescribe_##T); \
  static void engDescribe_##T([[maybe_unused]] ::eng::TypeBuilder<T>& t)

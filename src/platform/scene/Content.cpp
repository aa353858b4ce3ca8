// Scene and prefab files (JSON). Parsing checks everything before anything
// is built: every problem is collected as "FILE: JSON_PATH: message" and a
// file with any problem is refused whole. The format, with its limits and
// the ranges of fields, is described in docs/scene-format.md.
//
// The one validation pass is SceneParser: JSON nesting (before the JSON
// library sees the text), object nesting, prefab chains, object counts,
// every field value against its kind and declared limits (FieldLimits in
// Reflection.h), and, once prefabs are placed, the world extent of every
// object and each component's own check of its fields together.
// Content::open checks the scene list the same way.
#include "platform/scene/Content.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/core/FileRead.h"
#include "platform/core/Log.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/SceneEvent.h"

namespace eng {

using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Quotes a value inside an error message. Text beyond 40 characters is cut to 37 plus three dots,
// so a huge array does not flood the report.
std::string describe(const json& j) {
  std::string s = j.dump();
  if (s.size() > 40) s = s.substr(0, 37) + "...";
  return s;
}

// Escapes a key for a JSON pointer, where '/' separates parts and '~' starts an escape: "a/b~c"
// becomes "a~1b~0c". Working character by character keeps the '~' of a freshly written "~1" from
// being escaped again.
std::string escapePointer(const std::string& key) {
  std::string out;
  for (char c : key) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
  return out;
}

// The deepest JSON nesting parsed at all: a scene object costs two levels
// (the object and its "children"), so this leaves room for kMaxObjectDepth
// with deep field values inside.
constexpr int kMaxJsonDepth = 256;

// Deeper than this many levels of JSON, the text is refused before it is
// parsed (the parser and every walk of the result would recurse that deep).
bool nestingWithin(std::string_view text, int limit) {
  // Counts open brackets in one pass, without recursion. It does not check that brackets match;
  // the JSON parser does that afterwards.
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      // Skips the escaped character, so an escaped quote does not end the string. Brackets inside
      // strings are plain text: {"a": ["]"]} reaches depth 2 and comes back to 0.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

std::string numberText(double x) {
  char buf[32];
  // Nine significant digits are enough to tell two different floats apart, while round values stay
  // short: 200000 prints as 200000 and 0.5 as 0.5.
  std::snprintf(buf, sizeof buf, "%.9g", x);
  return buf;
}

std::string rangeText(double lo, double hi) {
  // An infinite bound marks an open side: no lower bound and 5 gives "<= 5", 0 and no upper bound
  // gives ">= 0", and 1 with 179 gives "1..179".
  if (lo == -HUGE_VAL) return "<= " + numberText(hi);
  if (hi == HUGE_VAL) return ">= " + numberText(lo);
  return numberText(lo) + ".." + numberText(hi);
}

// Counts the objects of a description (its root included).
size_t objectCount(const ObjectDesc& d) {
  size_t n = 1;
  for (auto& c : d.children) n += objectCount(c);
  return n;
}
size_t treeDepth(const ObjectDesc& d) {
  size_t n = 0;
  for (auto& c : d.children) n = std::max(n, treeDepth(c));
  return n + 1;
}

// A name from content: letters, digits, '_', '-', ' ', '.', and '/' between
// parts; never absolute, never "..".
bool safeContentName(std::string_view n) {
  // Names end up as paths below the content folder, so ".." is refused wherever it stands, which
  // also turns down a name like "a..b".
  if (n.empty() || n.front() == '/' || n.find("..") != std::string_view::npos) return false;
  // The cast matters: isalnum is undefined for negative values, which a plain char can hold for
  // non-ASCII bytes. Backslash and colon are outside the set, so Windows separators and drive
  // prefixes are refused as well.
  for (char c : n)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == ' ' || c == '/' || c == '.'))
      return false;
  return true;
}

}  // namespace

// Turns one file's JSON into descriptions, collecting errors.
class SceneParser {
 public:
  // One parser serves one file: ids, object count and prefab instance numbers start fresh. It
  // keeps a reference to the caller's error list and a raw pointer to the content index, so both
  // must outlive it. With a null index each prefab name is unknown.
  SceneParser(Content* content, std::string file, std::vector<ContentError>& errors)
      : content_(content), file_(std::move(file)), errors_(errors) {}

  bool parseDocument(std::string_view text, json& doc) {
    if (!nestingWithin(text, kMaxJsonDepth)) {
      error("", "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
      return false;
    }
    try {
      doc = json::parse(text.begin(), text.end());
    } catch (const json::exception& e) {
      // Parse errors, and numbers beyond a double ("1e309").
      error("", std::string("broken JSON: ") + e.what());
      return false;
    }
    return true;
  }

  // {"objects": [...]}
  bool parseScene(const json& doc, SceneDesc& out) {
    if (!doc.is_object()) {
      error("", "expected an object with \"objects\"");
      return false;
    }
    checkKeys(doc, "", {"objects", "name"});
    auto it = doc.find("objects");
    if (it == doc.end() || !it->is_array()) {
      error("/objects", "expected an array of objects");
      return false;
    }
    for (size_t i = 0; i < it->size(); ++i) collectIds((*it)[i], "/objects/" + std::to_string(i));
    for (size_t i = 0; i < it->size(); ++i) {
      out.roots.emplace_back();
      parseObject((*it)[i], "/objects/" + std::to_string(i), out.roots.back(), 1);
      // Past the object limit parseObject only counts and returns, so the remaining roots are not
      // walked.
      if (objects_ > kMaxSceneObjects) break;
    }
    // The two later passes need complete descriptions, so they run only while this file has no
    // error. The comparison is with the count at the start because the caller's list may already
    // hold errors of other files. The first world error ends the pass.
    if (errors_.size() == startErrors_)
      for (size_t i = 0; i < out.roots.size(); ++i)
        if (!checkWorld(out.roots[i], "/objects/" + std::to_string(i), 0, 1, 1)) break;
    if (errors_.size() == startErrors_)
      for (size_t i = 0; i < out.roots.size(); ++i) checkComponents(out.roots[i], "/objects/" + std::to_string(i));
    return errors_.size() == startErrors_;
  }

  // A prefab file is one object at the top level.
  bool parsePrefab(const json& doc, ObjectDesc& out) {
    // The root object has the empty path, so its children are reported as /children/0 and so on.
    // World limits are tried here with the root at scale 1 around the origin, and again with the
    // real parents when a scene places the prefab.
    collectIds(doc, "");
    parseObject(doc, "", out, 1);
    if (errors_.size() == startErrors_) checkWorld(out, "", 0, 1, 1);
    if (errors_.size() == startErrors_) checkComponents(out, "");
    return errors_.size() == startErrors_;
  }

 private:
  // Where an object may be, measured in the world, and how large: beyond
  // this physics loses precision and the navigation builder runs out of
  // tiles. Checked once prefabs are placed, over the whole chain of parents.
  // `reach` bounds the parent's distance from the origin, `parentScale` its
  // largest world scale; rotations keep lengths, so the bounds hold whatever
  // the parents' turns.
  bool checkWorld(const ObjectDesc& d, const std::string& path, double reach, double parentScale, size_t depth) {
    // Nesting is counted again here because parseObject sees a prefab instance as one object: a
    // prefab 5 levels deep placed at level 3 ends at level 7.
    if (depth > kMaxObjectDepth) {
      error(path, "objects nested more than " + std::to_string(kMaxObjectDepth) + " deep (prefabs included)");
      return false;
    }
    // An upper bound, not the true distance: a child 10 m from a parent that lies 100 m out and is
    // scaled by 2 gives 100 + 2 * 10 = 120, even when it points back towards the origin.
    double here = reach + parentScale * double(d.position.magnitude());
    // Written as a negated <= so that NaN is refused too, since a comparison with NaN is false.
    if (!(here <= kMaxWorldExtent)) {
      error(path + "/position", "the object may lie " + numberText(here) + " m from the origin; the world ends at " +
                                    numberText(kMaxWorldExtent) + " m");
      return false;
    }
    // The largest axis stands for all three, and absolute values cover mirrored objects. A parent
    // scaled (1, 3, 1) with a child scaled (2, 1, 1) counts as 6, again a bound rather than the
    // exact figure.
    double scale = parentScale * std::max({std::fabs(d.scale.x), std::fabs(d.scale.y), std::fabs(d.scale.z)});
    if (!(scale <= kMaxWorldScale)) {
      error(path + "/scale", "the object is scaled " + numberText(scale) + " times in the world; at most " +
                                 numberText(kMaxWorldScale));
      return false;
    }
    for (size_t i = 0; i < d.children.size(); ++i)
      if (!checkWorld(d.children[i], path + "/children/" + std::to_string(i), here, scale, depth + 1)) return false;
    return true;
  }

  // References and events point at description ids until the scene is
  // built; a check sees them unset.
  static bool holdsReferences(const Value& v) {
    // The kind alone decides, so a null reference counts as one too.
    if (v.kind == ValueKind::Object || v.kind == ValueKind::Component || v.kind == ValueKind::Event) return true;
    // Lists and records both keep their parts in list, so one reference deep inside holds back the
    // whole value.
    for (auto& e : v.list)
      if (holdsReferences(e)) return true;
    return false;
  }

  // Each component's own check of its fields together (TypeBuilder::check),
  // on the objects as placed: prefab overrides are in. Runs after
  // checkWorld, so the nesting is known to be bounded.
  void checkComponents(const ObjectDesc& d, const std::string& path) {
    for (size_t k = 0; k < d.components.size(); ++k) {
      const ComponentDesc& cd = d.components[k];
      if (!cd.type->check || !cd.type->create) continue;
      // A scratch component, attached to no object and destroyed at the end of this round, so a
      // check must rely on the fields alone. Fields the file leaves out keep what create() gave
      // them.
      std::unique_ptr<SceneComponent> c = cd.type->create();
      std::vector<std::string> set;
      for (auto& [f, v] : cd.fields) {
        // The name is recorded even when the value is a reference and is held back below, so the
        // check is told that the file gave the field.
        set.push_back(f->name);
        if (!holdsReferences(v)) f->set(*c, v);
      }
      FieldChecks checks(std::move(set));
      cd.type->check(*c, checks);
      std::string at = path + "/components/" + std::to_string(k) + "/fields/";
      // A problem refuses the file like a parse error, while a warning only goes to the log.
      for (auto& p : checks.problems()) error(at + p.field, p.message);
      for (auto& w : checks.warnings()) log::warning("{}: {}{}: {}", file_, at, w.field, w.message);
    }
    for (size_t i = 0; i < d.children.size(); ++i)
      checkComponents(d.children[i], path + "/children/" + std::to_string(i));
  }

  // Records the problem without stopping, so one run can report many. An entry added since the
  // parser started is what makes parseScene and parsePrefab refuse the file.
  void error(const std::string& path, std::string msg) { errors_.push_back({file_, path, std::move(msg)}); }

  // Without this a misspelt key would be dropped without a word; "postion" makes the file fail
  // instead of leaving the object at its default place.
  void checkKeys(const json& j, const std::string& path, std::initializer_list<const char*> allowed) {
    for (auto& [k, v] : j.items()) {
      bool ok = false;
      for (const char* a : allowed)
        if (k == a) ok = true;
      if (!ok) error(path + "/" + escapePointer(k), "unknown key \"" + k + "\"");
    }
  }

  // Ids first, so references may point forwards.
  void collectIds(const json& j, const std::string& path) {
    // Other shapes are passed over silently, since parseObject reports them at the same path
    // later.
    if (!j.is_object()) return;
    if (auto it = j.find("id"); it != j.end()) {
      if (!it->is_string() || it->get<std::string>().empty()) {
        error(path + "/id", "expected a non-empty string");
      } else {
        std::string id = it->get<std::string>();
        // The size is read before the new entry is made, so ids are numbered 0, 1, 2 in reading
        // order. They must not be negative, as lookupId returns -1 for failure.
        if (ids_.count(id)) error(path + "/id", "duplicate id \"" + id + "\"");
        else ids_[id] = int(ids_.size());
      }
    }
    if (auto it = j.find("children"); it != j.end() && it->is_array())
      for (size_t i = 0; i < it->size(); ++i) collectIds((*it)[i], path + "/children/" + std::to_string(i));
  }

  // Reads minN to maxN numbers into out, which must have room for maxN, and stores how many came
  // in got. It stops at the first bad number and may leave out partly filled, so callers use the
  // result only on true. The limits apply to each number separately.
  bool readVec(const json& j, const std::string& path, float* out, size_t minN, size_t maxN, size_t& got,
               const FieldLimits* limits = nullptr) {
    if (!j.is_array() || j.size() < minN || j.size() > maxN) {
      error(path, "expected an array of " + std::to_string(minN) + (minN == maxN ? "" : " to " + std::to_string(maxN)) +
                      " numbers, got " + describe(j));
      return false;
    }
    for (size_t i = 0; i < j.size(); ++i) {
      double x = 0;
      if (!readFloat(j[i], path + "/" + std::to_string(i), limits, x)) return false;
      out[i] = float(x);
    }
    got = j.size();
    return true;
  }

  // A number that fits a float and the declared range (clamped, with a
  // warning, when the field says so).
  bool readFloat(const json& j, const std::string& path, const FieldLimits* limits, double& out) {
    if (!j.is_number()) {
      error(path, "expected a number, got " + describe(j));
      return false;
    }
    double x = j.get<double>();
    // readVec narrows the result to float, and a double beyond FLT_MAX has no finite float value:
    // 1e39 parses as a double but is refused here.
    if (!std::isfinite(x) || std::fabs(x) > double(FLT_MAX)) {
      error(path, "the number " + describe(j) + " is too large");
      return false;
    }
    // With a range of 0..100 the value 150 is an error, or becomes 100 with a warning when the
    // limits ask for clamping.
    if (limits && limits->declared() && !(x >= limits->min && x <= limits->max)) {
      if (!limits->clamp) {
        error(path, "expected a number " + rangeText(limits->min, limits->max) + ", got " + describe(j));
        return false;
      }
      double c = std::clamp(x, limits->min, limits->max);
      log::warning("{}: {}: {} is outside {}; clamped to {}", file_, path, describe(j),
                   rangeText(limits->min, limits->max), numberText(c));
      x = c;
    }
    out = x;
    return true;
  }

  bool readInt(const json& j, const std::string& path, const FieldLimits* limits, long long& out) {
    // The JSON library stores 2.0 as a floating-point value, so it is refused although it is
    // whole.
    if (!j.is_number_integer()) {
      error(path, "expected an integer, got " + describe(j));
      return false;
    }
    long long lo = limits ? limits->intMin : LLONG_MIN, hi = limits ? limits->intMax : LLONG_MAX;
    if (limits && limits->declared()) {
      // The field's own integer bounds and the declared range are intersected. Fractional limits
      // round inwards, so 0.5..3.7 allows 1..3. Limits at or beyond the ends of long long are
      // replaced before the cast, which would be undefined for values outside it.
      lo = std::max(lo, limits->min <= double(LLONG_MIN) ? LLONG_MIN : (long long)std::ceil(limits->min));
      hi = std::min(hi, limits->max >= double(LLONG_MAX) ? LLONG_MAX : (long long)std::floor(limits->max));
    }
    // The JSON library can hold integers up to the unsigned 64-bit maximum, and
    // 9223372036854775808 would turn negative on conversion. Such a value is refused even where
    // clamping is on.
    bool fits = j.is_number_unsigned() ? j.get<unsigned long long>() <= (unsigned long long)LLONG_MAX : true;
    long long x = fits ? j.get<long long>() : 0;
    if (!fits || x < lo || x > hi) {
      // Clamping needs a declared range. Without one, a value outside the field's integer bounds
      // is an error rather than a silently narrowed number.
      if (!fits || !limits || !limits->clamp || !limits->declared()) {
        error(path, "expected an integer " + intRangeText(lo, hi) + ", got " + describe(j));
        return false;
      }
      long long c = std::clamp(x, lo, hi);
      log::warning("{}: {}: {} is outside {}; clamped to {}", file_, path, describe(j), intRangeText(lo, hi), c);
      x = c;
    }
    out = x;
    return true;
  }
  static std::string intRangeText(long long lo, long long hi) {
    if (lo == LLONG_MIN && hi == LLONG_MAX) return "";
    return std::to_string(lo) + ".." + std::to_string(hi);
  }

  // Fills d from one JSON object and, by recursion, from its children. The depth and count tests
  // come before any content is read, so an oversized file stops early.
  void parseObject(const json& j, const std::string& path, ObjectDesc& d, size_t depth) {
    if (!j.is_object()) {
      error(path, "expected an object, got " + describe(j));
      return;
    }
    if (depth > kMaxObjectDepth) {
      error(path, "objects nested more than " + std::to_string(kMaxObjectDepth) + " deep");
      return;
    }
    // The count goes past the limit and stays there, which is how callers see that they should
    // stop. The error appears once, at the first object over; parsePrefabInstance reports for
    // itself when an instance crosses the limit.
    if (++objects_ > kMaxSceneObjects) {
      if (objects_ == kMaxSceneObjects + 1)
        error(path, "more than " + std::to_string(kMaxSceneObjects) + " objects in one file (prefabs included)");
      return;
    }
    // An instance takes its components and children from the prefab, so those keys are unknown on
    // it and changes go through overrides. The branch has to come before checkKeys because the
    // allowed keys differ.
    if (auto it = j.find("prefab"); it != j.end()) {
      parsePrefabInstance(j, path, d);
      return;
    }
    checkKeys(j, path, {"id", "name", "tag", "layer", "active", "position", "rotation", "scale", "components",
                        "children"});
    parseHeader(j, path, d);
    if (auto it = j.find("components"); it != j.end()) {
      if (!it->is_array()) {
        error(path + "/components", "expected an array");
      } else {
        for (size_t i = 0; i < it->size(); ++i) {
          ComponentDesc cd;
          // A component with bad fields still counts as parsed, with its errors already in the
          // list. One without a usable type is dropped.
          if (parseComponent((*it)[i], path + "/components/" + std::to_string(i), cd))
            d.components.push_back(std::move(cd));
        }
      }
    }
    if (auto it = j.find("children"); it != j.end()) {
      if (!it->is_array()) {
        error(path + "/children", "expected an array");
      } else {
        for (size_t i = 0; i < it->size(); ++i) {
          // The recursion appends only to vectors further down, so the reference to back() stays
          // valid while the child is parsed.
          d.children.emplace_back();
          parseObject((*it)[i], path + "/children/" + std::to_string(i), d.children.back(), depth + 1);
          if (objects_ > kMaxSceneObjects) return;
        }
      }
    }
  }

  // Reads the parts that a plain object and a prefab instance share. A key that is absent or bad
  // leaves d as it was. parsePrefabInstance relies on that: it passes a copy of the prefab's root
  // and gets the prefab's values back where the scene gives none.
  void parseHeader(const json& j, const std::string& path, ObjectDesc& d) {
    // collectIds has already reported a malformed or empty id, so it is passed over here.
    if (auto it = j.find("id"); it != j.end() && it->is_string()) {
      auto f = ids_.find(it->get<std::string>());
      if (f != ids_.end()) d.localId = f->second;
    }
    if (auto it = j.find("name"); it != j.end()) {
      if (it->is_string()) d.name = it->get<std::string>();
      else error(path + "/name", "expected a string, got " + describe(*it));
    }
    if (auto it = j.find("tag"); it != j.end()) {
      if (it->is_string()) d.tag = it->get<std::string>();
      else error(path + "/tag", "expected a string, got " + describe(*it));
    }
    if (auto it = j.find("layer"); it != j.end()) {
      // Unsigned first: 4294967296 must not wrap to layer 0.
      bool ok = it->is_number_integer() && !(it->is_number_unsigned() && it->get<unsigned long long>() > 31) &&
                it->get<long long>() >= 0 && it->get<long long>() <= 31;
      if (ok) d.layer = int(it->get<long long>());
      else error(path + "/layer", "expected a layer 0..31, got " + describe(*it));
    }
    if (auto it = j.find("active"); it != j.end()) {
      if (it->is_boolean()) d.active = it->get<bool>();
      else error(path + "/active", "expected true or false, got " + describe(*it));
    }
    float v[4];
    size_t n = 0;
    // Built once, on first use. Position and scale numbers are bounded one by one here, relative
    // to the parent; checkWorld later bounds what they add up to over the chain of parents.
    static const FieldLimits position = [] {
      FieldLimits l;
      declareRange(l, -kMaxWorldExtent, kMaxWorldExtent, false);
      return l;
    }();
    static const FieldLimits scale = [] {
      FieldLimits l;
      declareRange(l, -kMaxWorldScale, kMaxWorldScale, false);
      return l;
    }();
    if (auto it = j.find("position"); it != j.end() && readVec(*it, path + "/position", v, 3, 3, n, &position))
      d.position = {v[0], v[1], v[2]};
    // Three numbers go through Quat::euler; four are taken as a quaternion and normalised, so [0,
    // 0, 0, 2] is accepted and becomes [0, 0, 0, 1]. Four zeros have no direction to normalise and
    // are refused.
    if (auto it = j.find("rotation"); it != j.end() && readVec(*it, path + "/rotation", v, 3, 4, n)) {
      if (n == 4 && v[0] == 0 && v[1] == 0 && v[2] == 0 && v[3] == 0)
        error(path + "/rotation", "a quaternion of length 0 is no rotation");
      else
        d.rotation = n == 3 ? Quat::euler(v[0], v[1], v[2]) : Quat{v[0], v[1], v[2], v[3]}.normalized();
    }
    if (auto it = j.find("scale"); it != j.end() && readVec(*it, path + "/scale", v, 3, 3, n, &scale))
      d.scale = {v[0], v[1], v[2]};
  }

  // {"prefab": "npc/guard", "id", "name", "position", ..., "overrides": [
  //    {"object": "Child/Path", "component": "AI", "fields": {...}}]}
  void parsePrefabInstance(const json& j, const std::string& path, ObjectDesc& d) {
    // The order of the steps matters: the prefab is loaded, counted, copied and renumbered first,
    // and only then are this file's header, id and overrides laid over the copy.
    checkKeys(j, path, {"prefab", "id", "name", "tag", "layer", "active", "position", "rotation", "scale", "overrides"});
    const json& p = j["prefab"];
    if (!p.is_string()) {
      error(path + "/prefab", "expected a prefab name, got " + describe(p));
      return;
    }
    PrefabRef prefab = loadPrefab(p.get<std::string>(), path + "/prefab");
    if (!prefab) return;
    // Counted before the copy: a few prefabs placing each other many times
    // over would otherwise multiply into millions of objects.
    objects_ += objectCount(*prefab) - 1;
    // parseObject has counted the instance's root already, so a prefab of 12 objects has added 11
    // here.
    if (objects_ > kMaxSceneObjects) {
      error(path, "more than " + std::to_string(kMaxSceneObjects) + " objects in one file (prefabs included)");
      return;
    }
    // A copy, because the cached prefab is shared with other instances and must stay as it was
    // parsed.
    d = *prefab;
    // Local ids of the prefab's own objects must not collide with this file's.
    int base = 1000000 * ++prefabInstances_;
    renumber(d, base);
    int keepId = -1;
    if (auto it = j.find("id"); it != j.end() && it->is_string())
      if (auto f = ids_.find(it->get<std::string>()); f != ids_.end()) keepId = f->second;
    // parseHeader works on a second copy and the parts are then moved over one by one. localId is
    // left out on purpose of relink below, which still needs the root's old id.
    ObjectDesc header = d;
    parseHeader(j, path, header);
    d.name = j.contains("name") ? header.name : d.name;
    d.tag = header.tag;
    d.layer = header.layer;
    d.active = header.active;
    d.position = header.position;
    d.rotation = header.rotation;
    d.scale = header.scale;
    if (keepId >= 0) {
      // The instance root answers to the scene's id.
      int old = d.localId;
      d.localId = keepId;
      // Values inside the prefab that point at its root still carry the old id and have to follow.
      // If the root had no id, old is negative and relink changes nothing.
      relink(d, old, keepId);
    }
    if (auto it = j.find("overrides"); it != j.end()) {
      if (!it->is_array()) {
        error(path + "/overrides", "expected an array");
        return;
      }
      // Overrides come last because their references name objects of this file; renumbering after
      // them would shift those ids away from their targets.
      for (size_t i = 0; i < it->size(); ++i) applyOverride((*it)[i], path + "/overrides/" + std::to_string(i), d);
    }
  }

  // Shifts the ids inside one value by base. Negative ids mean no target and stay as they are,
  // otherwise -1 + 1000000 would look like a real id. Event arguments and the parts of lists and
  // records are reached by recursion.
  static void renumberValue(Value& v, int base) {
    if ((v.kind == ValueKind::Object || v.kind == ValueKind::Component) && v.localId >= 0) v.localId += base;
    if (v.kind == ValueKind::Event && v.event) {
      // The calls are copied and put into a new SceneEvent because copying a description copies
      // just the shared pointer to the event. Editing in place would renumber the cached prefab,
      // and each further instance would shift it again.
      auto calls = v.event->calls();
      for (auto& c : calls) {
        if (c.targetLocalId >= 0) c.targetLocalId += base;
        renumberValue(c.argument, base);
      }
      v.event = std::make_shared<SceneEvent>();
      v.event->setCalls(std::move(calls));
    }
    for (auto& e : v.list) renumberValue(e, base);
  }
  static void renumber(ObjectDesc& d, int base) {
    if (d.localId >= 0) d.localId += base;
    for (auto& c : d.components)
      for (auto& [f, v] : c.fields) renumberValue(v, base);
    for (auto& ch : d.children) renumber(ch, base);
  }
  // Walks a value as renumberValue does, but swaps one id for another. The test from >= 0 keeps
  // unset targets, which are negative, from being matched. Events are replaced rather than edited
  // for the same reason as there.
  static void relinkValue(Value& v, int from, int to) {
    if ((v.kind == ValueKind::Object || v.kind == ValueKind::Component) && v.localId == from && from >= 0) v.localId = to;
    if (v.kind == ValueKind::Event && v.event) {
      auto calls = v.event->calls();
      for (auto& c : calls) {
        if (c.targetLocalId == from && from >= 0) c.targetLocalId = to;
        relinkValue(c.argument, from, to);
      }
      v.event = std::make_shared<SceneEvent>();
      v.event->setCalls(std::move(calls));
    }
    for (auto& e : v.list) relinkValue(e, from, to);
  }
  // Rewrites the values that point at the id, not the localId of an object; the caller has set
  // that on the root already.
  static void relink(ObjectDesc& d, int from, int to) {
    for (auto& c : d.components)
      for (auto& [f, v] : c.fields) relinkValue(v, from, to);
    for (auto& ch : d.children) relink(ch, from, to);
  }

  // Changes one component of the instance's own copy, so the prefab and its other instances stay
  // as they are. The component must exist already; an override cannot add one.
  void applyOverride(const json& j, const std::string& path, ObjectDesc& root) {
    if (!j.is_object()) {
      error(path, "expected an object");
      return;
    }
    checkKeys(j, path, {"object", "component", "fields", "enabled"});
    // Without "object", or with an empty path, the override applies to the instance root.
    ObjectDesc* target = &root;
    if (auto it = j.find("object"); it != j.end()) {
      if (!it->is_string()) {
        error(path + "/object", "expected a child path");
        return;
      }
      std::string p = it->get<std::string>();
      std::string_view rest = p;
      // Walks the path one name at a time: "Body/Head" looks for Body under the root, then for
      // Head under Body. Names must match exactly, the first match among siblings wins, and a miss
      // ends the loop with a null target. rest is a view into p, so p must outlive the loop.
      while (!rest.empty() && target) {
        size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        ObjectDesc* next = nullptr;
        for (auto& ch : target->children)
          if (ch.name == part) {
            next = &ch;
            break;
          }
        target = next;
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
      }
      if (!target) {
        error(path + "/object", "the prefab has no child \"" + p + "\"");
        return;
      }
    }
    auto ct = j.find("component");
    if (ct == j.end() || !ct->is_string()) {
      error(path + "/component", "expected a component type name");
      return;
    }
    ComponentDesc* cd = nullptr;
    // With two components of the same type on the object, the first is the one changed.
    for (auto& c : target->components)
      if (c.type && c.type->name == ct->get<std::string>()) {
        cd = &c;
        break;
      }
    if (!cd) {
      error(path + "/component", "the object \"" + target->name + "\" has no component \"" + ct->get<std::string>() + "\"");
      return;
    }
    if (auto it = j.find("enabled"); it != j.end()) {
      if (it->is_boolean()) cd->enabled = it->get<bool>();
      else error(path + "/enabled", "expected true or false");
    }
    if (auto it = j.find("fields"); it != j.end()) parseFields(*it, path + "/fields", *cd);
  }

  bool parseComponent(const json& j, const std::string& path, ComponentDesc& cd) {
    if (!j.is_object()) {
      error(path, "expected an object with \"type\"");
      return false;
    }
    checkKeys(j, path, {"type", "enabled", "fields"});
    auto t = j.find("type");
    if (t == j.end() || !t->is_string()) {
      error(path + "/type", "expected a component type name");
      return false;
    }
    const TypeInfo* type = types::find(t->get<std::string>());
    // A registered type without a create function cannot be placed on an object, so it is reported
    // like an unknown one.
    if (!type || !type->create) {
      error(path + "/type", "unknown component \"" + t->get<std::string>() + "\"");
      return false;
    }
    cd.type = type;
    if (auto it = j.find("enabled"); it != j.end()) {
      if (it->is_boolean()) cd.enabled = it->get<bool>();
      else error(path + "/enabled", "expected true or false, got " + describe(*it));
    }
    if (auto it = j.find("fields"); it != j.end()) parseFields(*it, path + "/fields", cd);
    return true;
  }

  // Adds the fields that parse to cd.fields and goes on after a bad one, so the others are checked
  // too. cd.type must be set before the call, since field names, kinds and limits come from it.
  void parseFields(const json& j, const std::string& path, ComponentDesc& cd) {
    if (!j.is_object()) {
      error(path, "expected an object of field values");
      return;
    }
    for (auto& [name, value] : j.items()) {
      std::string fpath = path + "/" + escapePointer(name);
      const FieldInfo* f = cd.type->field(name);
      if (!f) {
        error(fpath, "unknown field \"" + name + "\" of " + cd.type->name);
        continue;
      }
      Value v;
      if (!parseValue(value, fpath, f->kind, f->elementKind, v, f->record, &f->limits)) continue;
      // The field can be present already when cd comes from a prefab and this is an override.
      // Replacing it keeps a single entry for the field, so the result does not hang on which of
      // two values is applied last.
      bool replaced = false;
      for (auto& [ef, ev] : cd.fields)
        if (ef == f) {
          ev = v;
          replaced = true;
        }
      if (!replaced) cd.fields.emplace_back(f, std::move(v));
    }
  }

  // Gives the number collectIds assigned, or -1 after reporting the problem. The ids of this file
  // are the ones known here, so a scene cannot name an object inside a prefab by the id it has
  // there.
  int lookupId(const json& j, const std::string& path) {
    if (!j.is_string()) {
      error(path, "expected an object id, got " + describe(j));
      return -1;
    }
    auto it = ids_.find(j.get<std::string>());
    if (it == ids_.end()) {
      error(path, "dangling reference to \"" + j.get<std::string>() + "\"");
      return -1;
    }
    return it->second;
  }

  // Turns JSON into a Value of the wanted kind, or records an error and returns false; out may
  // then be half filled and callers drop it. elementKind serves lists, record serves records, and
  // limits carries ranges, choices and the longest list.
  bool parseValue(const json& j, const std::string& path, ValueKind kind, ValueKind elementKind, Value& out,
                  const RecordInfo* record = nullptr, const FieldLimits* limits = nullptr) {
    auto wrong = [&](const char* expected) {
      error(path, std::string("expected ") + expected + ", got " + describe(j));
      return false;
    };
    float v[4];
    size_t n = 0;
    switch (kind) {
      case ValueKind::Bool:
        if (!j.is_boolean()) return wrong("true or false");
        out = Value::fromBool(j.get<bool>());
        return true;
      case ValueKind::Int: {
        long long x = 0;
        if (!readInt(j, path, limits, x)) return false;
        out = Value::fromInt(x);
        return true;
      }
      case ValueKind::Float: {
        double x = 0;
        if (!readFloat(j, path, limits, x)) return false;
        out = Value::fromFloat(x);
        return true;
      }
      case ValueKind::String: {
        if (!j.is_string()) return wrong("a string");
        std::string x = j.get<std::string>();
        // An empty list of choices allows any string; otherwise the match is exact, upper and
        // lower case included.
        if (limits && !limits->choices.empty() &&
            std::find(limits->choices.begin(), limits->choices.end(), x) == limits->choices.end()) {
          std::string all;
          for (auto& c : limits->choices) all += (all.empty() ? "" : ", ") + c;
          error(path, "expected one of " + all + ", got " + describe(j));
          return false;
        }
        out = Value::fromString(std::move(x));
        return true;
      }
      case ValueKind::Vec3:
        // A declared range bounds each of the three numbers, not the length of the vector.
        if (!readVec(j, path, v, 3, 3, n, limits)) return false;
        out = Value::fromVec3({v[0], v[1], v[2]});
        return true;
      case ValueKind::Quat:
        if (!readVec(j, path, v, 3, 4, n)) return false;
        if (n == 4 && v[0] == 0 && v[1] == 0 && v[2] == 0 && v[3] == 0) return wrong("a quaternion of length > 0");
        out = Value::fromQuat(n == 3 ? Quat::euler(v[0], v[1], v[2]) : Quat{v[0], v[1], v[2], v[3]}.normalized());
        return true;
      case ValueKind::Color:
        if (!readVec(j, path, v, 3, 4, n, limits)) return false;
        // Alpha may be left out: [1, 0, 0] is read as opaque red.
        out = Value::fromColor({v[0], v[1], v[2], n == 4 ? v[3] : 1.0f});
        return true;
      case ValueKind::Object:
      case ValueKind::Component: {
        // Null is a valid value, so an override can replace a reference that the prefab set.
        if (j.is_null()) {
          out = Value();
          out.kind = kind;
          return true;
        }
        if (!j.is_object() || !j.contains("ref") || j.size() != 1) return wrong("{\"ref\": \"id\"} or null");
        int id = lookupId(j["ref"], path + "/ref");
        if (id < 0) return false;
        out = Value();
        out.kind = ValueKind::Object;  // the field picks the component it wants
        out.localId = id;
        return true;
      }
      case ValueKind::Prefab: {
        if (j.is_null()) {
          out = Value();
          return true;
        }
        if (!j.is_string()) return wrong("a prefab name");
        // The prefab is referred to, not placed, so its objects do not count towards this file's
        // limit. It is still loaded through the same chain, so a prefab with a field naming itself
        // is refused as containing itself.
        PrefabRef p = loadPrefab(j.get<std::string>(), path);
        if (!p) return false;
        out.kind = ValueKind::Prefab;
        out.prefab = p;
        return true;
      }
      case ValueKind::Event:
        return parseEvent(j, path, out);
      case ValueKind::List: {
        if (!j.is_array()) return wrong("an array");
        // The length is tested before any element is read. The same limits then go on to the
        // elements, so a range of 0..10 holds for each number in the list.
        size_t most = limits ? limits->maxCount : kMaxListLength;
        if (j.size() > most) {
          error(path, "expected at most " + std::to_string(most) + " elements, got " + std::to_string(j.size()));
          return false;
        }
        out = Value();
        out.kind = ValueKind::List;
        // A bad element does not end the loop, so the other elements are checked in the same run.
        bool ok = true;
        for (size_t i = 0; i < j.size(); ++i) {
          Value e;
          if (parseValue(j[i], path + "/" + std::to_string(i), elementKind, ValueKind::None, e, record, limits))
            out.list.push_back(e);
          else ok = false;
        }
        return ok;
      }
      case ValueKind::Record: {
        if (!record) return wrong("nothing");
        if (!j.is_object()) return wrong(("an object with the fields of " + record->name).c_str());
        // Starting from the defaults fills in the fields the file leaves out. The entries of list
        // match record->fields by index, which the assignment below relies on.
        out = record->defaults();
        bool ok = true;
        for (auto& [key, value] : j.items()) {
          std::string kpath = path + "/" + escapePointer(key);
          int idx = record->fieldIndex(key);
          if (idx < 0) {
            error(kpath, "unknown field \"" + key + "\"");
            ok = false;
            continue;
          }
          const RecordField& rf = record->fields[size_t(idx)];
          Value fv;
          if (parseValue(value, kpath, rf.kind, rf.elementKind, fv, rf.record, &rf.limits))
            out.list[size_t(idx)] = std::move(fv);
          else ok = false;
        }
        return ok;
      }
      case ValueKind::None:
        return wrong("nothing");
    }
    return false;
  }

  // [{"target": "id", "component": "Door", "op": "Open", "arg": ...}]
  bool parseEvent(const json& j, const std::string& path, Value& out) {
    if (!j.is_array()) {
      error(path, "expected an array of calls, got " + describe(j));
      return false;
    }
    auto ev = std::make_shared<SceneEvent>();
    bool ok = true;
    for (size_t i = 0; i < j.size(); ++i) {
      const json& c = j[i];
      std::string cp = path + "/" + std::to_string(i);
      if (!c.is_object()) {
        error(cp, "expected a call object");
        ok = false;
        continue;
      }
      // The error count from before this call shows whether anything in it failed. The operation
      // is looked up only when the call is whole so far, which avoids follow-up errors about a
      // name that was missing.
      size_t before = errors_.size();
      checkKeys(c, cp, {"target", "component", "op", "arg"});
      SceneEventCall call;
      // Indexing a const JSON object with a missing key is undefined, hence contains() first. A
      // null target is refused, as lookupId wants a string.
      if (!c.contains("target")) error(cp + "/target", "missing target");
      else call.targetLocalId = lookupId(c["target"], cp + "/target");
      if (!c.contains("component") || !c["component"].is_string()) {
        error(cp + "/component", "expected a component type name");
      } else {
        call.component = c["component"].get<std::string>();
      }
      if (!c.contains("op") || !c["op"].is_string()) {
        error(cp + "/op", "expected an operation name");
      } else {
        call.operation = c["op"].get<std::string>();
      }
      bool hasArg = c.contains("arg");
      if (errors_.size() == before) {
        // SceneObject is handled by name ahead of the type lookup, with SetActive as the one
        // operation accepted for it here.
        if (call.component == "SceneObject") {
          if (call.operation != "SetActive") error(cp + "/op", "unknown operation \"" + call.operation + "\" of SceneObject");
          else if (!hasArg || !c["arg"].is_boolean()) error(cp + "/arg", "SetActive takes true or false");
          else call.argument = Value::fromBool(c["arg"].get<bool>());
        } else if (const TypeInfo* t = types::find(call.component); !t) {
          error(cp + "/component", "unknown component \"" + call.component + "\"");
        } else if (const OperationInfo* op = t->operation(call.operation, hasArg ? 1 : 0); !op) {
          error(cp + "/op", "unknown operation \"" + call.operation + "\" of " + call.component +
                                (hasArg ? " taking one argument" : " taking no argument"));
        } else if (hasArg) {
          // The operation was looked up with an argument count of 1, so the kind of its first
          // parameter decides how the argument is read.
          parseValue(c["arg"], cp + "/arg", op->params[0], ValueKind::None, call.argument);
        }
      }
      // The checks of the operation and its argument may have added errors since the first
      // comparison, so the count is compared again.
      if (errors_.size() != before) {
        ok = false;
        continue;
      }
      ev->addCall(std::move(call));
    }
    if (!ok) return false;
    out = Value();
    out.kind = ValueKind::Event;
    out.event = ev;
    return true;
  }

  // Fetches a prefab through the content index, which parses it on first use with a parser of its
  // own. Its errors gather in a separate list, so a failure that left no message can be given one.
  // The others keep the prefab's own file and path.
  PrefabRef loadPrefab(const std::string& name, const std::string& path) {
    if (!content_ || !safeContentName(name) || !content_->hasPrefab(name)) {
      error(path, "unknown prefab \"" + name + "\"");
      return nullptr;
    }
    std::vector<ContentError> sub;
    PrefabRef p = content_->prefab(name, sub);
    if (!p) {
      if (sub.empty()) error(path, "prefab \"" + name + "\" could not be loaded");
      for (auto& e : sub) errors_.push_back(e);
    }
    return p;
  }

  Content* content_;
  std::string file_;
  std::vector<ContentError>& errors_;
  // Members are initialised in declaration order, so this has to stay below errors_. It marks
  // where this parser's own errors begin in a list that may already hold others.
  size_t startErrors_ = errors_.size();
  std::map<std::string, int> ids_;
  int prefabInstances_ = 0;
  size_t objects_ = 0;  // objects of this file so far, placed prefabs included
};

// ---- the content index ------------------------------------------------------

std::shared_ptr<Content> Content::empty() { return std::shared_ptr<Content>(new Content()); }

// Reads the scene list and indexes the prefab files by name without parsing scenes or prefabs, so
// errors in those show up when they are asked for. A single problem in the list makes the result
// null.
std::shared_ptr<Content> Content::open(const std::string& root, std::vector<ContentError>& errors) {
  auto c = std::shared_ptr<Content>(new Content());
  c->root_ = root;
  std::string listFile = (fs::path(root) / "scenes.json").string();
  std::string text, why;
  if (!readRegularFile(listFile, text, why)) {
    errors.push_back({listFile, "", "cannot read the scene list: " + why});
    return nullptr;
  }
  json doc;
  if (!nestingWithin(text, kMaxJsonDepth)) {
    errors.push_back({listFile, "", "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels"});
    return nullptr;
  }
  try {
    doc = json::parse(text);
  } catch (const json::exception& e) {
    errors.push_back({listFile, "", std::string("broken JSON: ") + e.what()});
    return nullptr;
  }
  size_t before = errors.size();
  if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array()) {
    errors.push_back({listFile, "/scenes", "expected an array of {\"name\", \"file\"}"});
    return nullptr;
  }
  for (auto& [k, v] : doc.items())
    if (k != "scenes") errors.push_back({listFile, "/" + escapePointer(k), "unknown key \"" + k + "\""});
  const json& list = doc["scenes"];
  if (list.empty()) errors.push_back({listFile, "/scenes", "the list has no scene"});
  // This returns at once, so an overlong list does not add a message for each bad entry.
  if (list.size() > kMaxSceneListLength) {
    errors.push_back({listFile, "/scenes", "more than " + std::to_string(kMaxSceneListLength) + " scenes"});
    return nullptr;
  }
  for (size_t i = 0; i < list.size(); ++i) {
    std::string p = "/scenes/" + std::to_string(i);
    const json& e = list[i];
    if (!e.is_object() || !e.contains("name") || !e["name"].is_string() || !e.contains("file") ||
        !e["file"].is_string()) {
      errors.push_back({listFile, p, "expected {\"name\": ..., \"file\": ...}"});
      continue;
    }
    for (auto& [k, v] : e.items())
      if (k != "name" && k != "file") errors.push_back({listFile, p + "/" + escapePointer(k), "unknown key \"" + k + "\""});
    std::string name = e["name"].get<std::string>();
    std::string file = e["file"].get<std::string>();
    if (name.empty()) {
      errors.push_back({listFile, p + "/name", "a scene needs a name"});
      continue;
    }
    // c holds the entries accepted so far, so this finds an earlier scene of the same name.
    if (c->sceneNumber(name) >= 0) {
      errors.push_back({listFile, p + "/name", "scene \"" + name + "\" is listed twice"});
      continue;
    }
    if (!safeContentName(file)) {
      errors.push_back({listFile, p + "/file", "not a path inside the content folder: \"" + file + "\""});
      continue;
    }
    // The position in scenes_ is the scene number. Entries skipped above cannot shift it, since
    // their errors refuse the whole list.
    c->scenes_.push_back({name, file});
  }
  if (errors.size() != before) return nullptr;
  fs::path prefabs = fs::path(root) / "prefabs";
  std::error_code ec;
  // The prefabs folder is optional: given an error code, is_directory answers false for a missing
  // folder instead of throwing.
  if (fs::is_directory(prefabs, ec))
    for (auto& entry : fs::recursive_directory_iterator(prefabs, ec)) {
      if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
      fs::path rel = fs::relative(entry.path(), prefabs, ec);
      // replace_extension changes rel itself: prefabs/npc/guard.json gives the name "npc/guard",
      // and the next line puts ".json" back for the file. generic_string writes '/' on Windows
      // too, so the names used in content files stay the same.
      std::string name = rel.replace_extension().generic_string();
      c->prefabFiles_[name] = (fs::path("prefabs") / rel).generic_string() + ".json";
    }
  return c;
}

int Content::sceneNumber(std::string_view name) const {
  for (size_t i = 0; i < scenes_.size(); ++i)
    if (scenes_[i].name == name) return int(i);
  return -1;
}

std::string Content::sceneName(int number) const {
  if (number < 0 || number >= int(scenes_.size())) return {};
  return scenes_[size_t(number)].name;
}

std::string Content::sceneFile(int number) const {
  if (number < 0 || number >= int(scenes_.size())) return {};
  return scenes_[size_t(number)].file;
}

std::vector<std::string> Content::prefabNames() const {
  std::vector<std::string> out;
  for (auto& [name, file] : prefabFiles_) out.push_back(name);
  return out;
}

// Reads and checks the scene file again on each call, so a changed file is picked up at the next
// load; prefabs, in contrast, come from the cache once parsed.
std::shared_ptr<const SceneDesc> Content::scene(int number, std::vector<ContentError>& errors) {
  if (number < 0 || number >= int(scenes_.size())) {
    errors.push_back({"scenes.json", "", "no scene number " + std::to_string(number)});
    return nullptr;
  }
  auto desc = sceneFromFile((fs::path(root_) / scenes_[size_t(number)].file).string(), errors);
  if (!desc) return nullptr;
  // The parsed description is const, so a copy takes the name and number. The name from the scene
  // list replaces one given in the file, which keeps it in step with sceneName().
  auto named = std::make_shared<SceneDesc>(*desc);
  named->name = scenes_[size_t(number)].name;
  named->number = number;
  return named;
}

std::shared_ptr<const SceneDesc> Content::scene(std::string_view name, std::vector<ContentError>& errors) {
  int n = sceneNumber(name);
  if (n < 0) {
    errors.push_back({"scenes.json", "", "unknown scene name \"" + std::string(name) + "\""});
    return nullptr;
  }
  return scene(n, errors);
}

std::shared_ptr<const SceneDesc> Content::sceneFromFile(const std::string& path, std::vector<ContentError>& errors) {
  std::string text, why;
  if (!readRegularFile(path, text, why)) {
    errors.push_back({path, "", why});
    return nullptr;
  }
  auto desc = parseScene(text, path, errors);
  if (!desc) return nullptr;
  auto named = std::make_shared<SceneDesc>(*desc);
  // A scene file without a name is called after the file: levels/harbour.json becomes "harbour".
  if (named->name.empty()) named->name = fs::path(path).stem().string();
  return named;
}

// Checks scene text from any source; fileName labels the errors and the result and is not opened.
// The scene number is filled in by scene(), not here.
std::shared_ptr<const SceneDesc> Content::parseScene(std::string_view text, const std::string& fileName,
                                                     std::vector<ContentError>& errors) {
  SceneParser p(this, fileName, errors);
  json doc;
  if (!p.parseDocument(text, doc)) return nullptr;
  auto desc = std::make_shared<SceneDesc>();
  desc->file = fileName;
  // The name is taken before parseScene checks the document, so its shape has to be tested here as
  // well.
  if (doc.is_object() && doc.contains("name") && doc["name"].is_string()) desc->name = doc["name"].get<std::string>();
  if (!p.parseScene(doc, *desc)) return nullptr;
  return desc;
}

PrefabRef Content::parsePrefab(std::string_view text, const std::string& fileName, std::vector<ContentError>& errors) {
  SceneParser p(this, fileName, errors);
  json doc;
  if (!p.parseDocument(text, doc)) return nullptr;
  auto desc = std::make_shared<ObjectDesc>();
  if (!p.parsePrefab(doc, *desc)) return nullptr;
  return desc;
}

// Registers a prefab from text. Parsing comes before the index is touched, so bad text leaves an
// earlier prefab of that name in place. Prefabs parsed before keep the version they were built
// with.
bool Content::addPrefab(const std::string& name, std::string_view json, std::vector<ContentError>& errors) {
  PrefabRef p = parsePrefab(json, name, errors);
  if (!p) return false;
  // An empty file name marks a prefab held in the cache alone; prefab() will not look for it on
  // disk.
  prefabFiles_[name] = "";
  prefabCache_[name] = p;
  return true;
}

// Returns the cached prefab, or reads, parses and caches it. Parsing comes back here for prefabs
// inside this one, so loadingPrefabs_ holds the chain of names under way, outermost first. A
// failure is not cached, so the next request tries the file again.
PrefabRef Content::prefab(std::string_view name, std::vector<ContentError>& errors) {
  std::string key(name);
  if (auto it = prefabCache_.find(key); it != prefabCache_.end()) return it->second;
  auto f = prefabFiles_.find(key);
  if (f == prefabFiles_.end() || f->second.empty()) {
    errors.push_back({"prefabs", "", "unknown prefab \"" + key + "\""});
    return nullptr;
  }
  // If A places B and B places A, the chain holds A and B when A is asked for again. A prefab is
  // cached only after its parse ends, so without this test the recursion would run on to the chain
  // limit and give a less telling error.
  for (auto& l : loadingPrefabs_)
    if (l == key) {
      errors.push_back({f->second, "", "prefab \"" + key + "\" contains itself"});
      return nullptr;
    }
  // Bounds the recursion for chains that repeat no name; the message gives the outermost prefab
  // and the one refused.
  if (loadingPrefabs_.size() >= kMaxPrefabChain) {
    errors.push_back({f->second, "", "prefabs placed inside each other more than " + std::to_string(kMaxPrefabChain) +
                                         " deep (\"" + loadingPrefabs_.front() + "\" ... \"" + key + "\")"});
    return nullptr;
  }
  std::string path = (fs::path(root_) / f->second).string();
  std::string text, why;
  if (!readRegularFile(path, text, why)) {
    errors.push_back({path, "", why});
    return nullptr;
  }
  // Pushed after the early returns above, so they need no pop. The name must be in the chain while
  // parsePrefab runs, since nested calls of prefab() search it.
  loadingPrefabs_.push_back(key);
  PrefabRef p = parsePrefab(text, path, errors);
  loadingPrefabs_.pop_back();
  if (p) prefabCache_[key] = p;
  return p;
}

void logContentErrors(const std::vector<ContentError>& errors) {
  for (auto& e : errors) log::error(e.text());
}

}  // namespace eng

// The clip library and its manifests.
//
// A manifest (content/audio/*.json):
//
//   { "clips": [
//       { "name": "Soundtrack Dusk", "length": 96.0, "kind": "music",
//         "file": "audio/soundtrack_dusk.wav", "frequency": 22050, "channels": 2 },
//       { "name": "Button Click", "length": 0.08, "kind": "click" } ] }
//
// "name" (non-empty, unique across manifests) and "length" (seconds, >= 0)
// are required; "frequency" (default 44100), "channels" (1 or 2, default 1),
// "file" (relative to the content folder) and "kind" (what placeholder sound
// the desktop generates) are optional. A voiced line ("kind": "speech") names
// the string-table entry it speaks, "text": "Table/key", so its placeholder
// is that text spoken in each language. Unknown keys are errors, so typos
// show up.
#include "platform/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "platform/core/Log.h"

namespace eng {

// Out-of-range values are replaced, not reported: a negative length becomes 0, a frequency of 0 or
// less 44100, and a channel count other than 2 becomes 1. Every property here is overwritten, so a
// call that leaves out file and kind clears them; the spoken text is kept.
void AudioClip::describe(double length, int frequency, int channels, std::string file, std::string kind) {
  length_ = length < 0 ? 0 : length;
  frequency_ = frequency > 0 ? frequency : 44100;
  channels_ = channels == 2 ? 2 : 1;
  file_ = std::move(file);
  kind_ = std::move(kind);
  known_ = true;
}

// Looks in the per-clip cache first and asks the loader only on a miss. Clips without text share
// the key "", so a change of voice language does not load them again.
std::shared_ptr<const ClipSamples> AudioClip::samples() const {
  const std::string& lang = clips::voiceLanguage();
  const std::string& key = text_.empty() ? std::string() : lang;
  for (auto& [k, v] : samples_)
    if (k == key) return v;
  std::shared_ptr<const ClipSamples> loaded;
  if (auto& loader = clips::sampleLoaderSlot()) loaded = loader(*this, key);
  samples_.emplace_back(key, loaded);  // a failed load is not retried every frame
  return loaded;
}

// Replaces the entry samples() would find, or adds one. The language is ignored while the clip has
// no text, so set the text first: it decides which key is used here and on lookup.
void AudioClip::setSamples(std::shared_ptr<const ClipSamples> s, std::string_view language) {
  std::string key(text_.empty() ? std::string_view() : language);
  for (auto& [k, v] : samples_)
    if (k == key) {
      v = std::move(s);
      return;
    }
  samples_.emplace_back(std::move(key), std::move(s));
}

float ClipSamples::rms(double at, double window) const {
  if (frequency <= 0 || mono.empty() || window <= 0) return 0;
  // Seconds become a half-open sample range. At 22050 Hz, at = 1 and window = 0.5 give 11025 up to
  // but not including 22050.
  long long end = (long long)(at * frequency);
  long long begin = end - (long long)(window * frequency);
  if (begin < 0) begin = 0;
  if (end > (long long)mono.size()) end = (long long)mono.size();
  // Nothing of the window overlaps the clip. Otherwise the mean is taken over the samples actually
  // covered, so a window cut short at the start or end is not diluted with silence.
  if (end <= begin) return 0;
  double sum = 0;
  for (long long i = begin; i < end; ++i) sum += double(mono[size_t(i)]) * mono[size_t(i)];
  return float(std::sqrt(sum / double(end - begin)));
}

// Lets checkKnown reach the clip's private flag through the friend declaration, without a public
// setter.
struct ClipLibraryAccess {
  static bool& reported(AudioClip& c) { return c.reportedUnknown_; }
};

namespace clips {
namespace {
// The process-wide state. The transparent comparator lets clips be looked up by string_view
// without building a string.
struct Library {
  std::map<std::string, ClipRef, std::less<>> clips;
  std::set<std::string> loadedFolders;
  std::map<std::string, std::string, std::less<>> describedBy;  // clip -> manifest file
};
Library& library() {
  static Library lib;
  return lib;
}
}  // namespace

// Later calls with the same name return the same object, so a reference taken before its manifest
// is loaded sees the description once it arrives.
ClipRef get(std::string_view name) {
  if (name.empty()) return nullptr;
  auto& lib = library().clips;
  auto it = lib.find(name);
  if (it != lib.end()) return it->second;
  auto c = std::make_shared<AudioClip>(std::string(name));
  lib.emplace(std::string(name), c);
  return c;
}

std::string& voiceLanguageSlot() {
  static std::string lang = "en";
  return lang;
}
const std::string& voiceLanguage() { return voiceLanguageSlot(); }
// No samples are dropped: they are cached by language, so switching back finds the earlier
// recording.
void setVoiceLanguage(std::string code) {
  if (code == voiceLanguageSlot()) return;
  voiceLanguageSlot() = std::move(code);
}
SampleLoader& sampleLoaderSlot() {
  static SampleLoader loader;
  return loader;
}
// Every clip forgets its samples, including nulls cached while no loader was there and samples
// given through setSamples. Install the loader before setting any by hand.
void setSampleLoader(SampleLoader loader) {
  sampleLoaderSlot() = std::move(loader);
  for (auto& [n, c] : library().clips) c->forgetSamples();
}

ClipRef find(std::string_view name) {
  auto& lib = library().clips;
  auto it = lib.find(name);
  return it == lib.end() ? nullptr : it->second;
}

ClipRef define(std::string_view name, double length) {
  ClipRef c = get(name);
  if (c) c->describe(length);
  return c;
}

std::vector<ClipRef> all() {
  std::vector<ClipRef> out;
  for (auto& [n, c] : library().clips) out.push_back(c);
  return out;
}

// The flag is kept on the clip and set before logging, so a clip played repeatedly warns once.
bool checkKnown(AudioClip& clip) {
  if (clip.known()) return true;
  bool& reported = ClipLibraryAccess::reported(clip);
  if (!reported) {
    reported = true;
    log::warning("Audio clip '{}' is not in any clip manifest; it plays with length 0", clip.name());
  }
  return false;
}

namespace {
struct Entry {
  std::string name, file, kind, text;
  double length = 0;
  int frequency = 44100, channels = 1;
};

// Collects every problem it can find instead of stopping at the first. Entries with errors still
// land in out, so the caller must discard out when this returns false.
bool parse(std::string_view text, const std::string& fileName, std::vector<Entry>& out,
           std::vector<ContentError>& errors) {
  // errors may already hold problems from other manifests; only growth since this point counts
  // against this one.
  size_t before = errors.size();
  auto err = [&](std::string path, std::string msg) { errors.push_back({fileName, std::move(path), std::move(msg)}); };
  // With exceptions turned off, malformed text gives a discarded value to test for.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded()) {
    err("", "not valid JSON");
    return false;
  }
  if (!j.is_object() || !j.contains("clips") || !j["clips"].is_array()) {
    err("", "expected an object with an array \"clips\"");
    return false;
  }
  for (auto& [k, v] : j.items())
    if (k != "clips") err("/" + k, "unknown key");
  std::set<std::string> seen;
  const auto& arr = j["clips"];
  for (size_t i = 0; i < arr.size(); ++i) {
    std::string p = "/clips/" + std::to_string(i);
    const auto& c = arr[i];
    if (!c.is_object()) {
      err(p, "expected an object");
      continue;
    }
    Entry e;
    for (auto& [k, v] : c.items()) {
      std::string kp = p + "/" + k;
      if (k == "name") {
        if (!v.is_string() || v.get<std::string>().empty()) err(kp, "expected a non-empty string");
        else e.name = v.get<std::string>();
      } else if (k == "length") {
        if (!v.is_number() || v.get<double>() < 0) err(kp, "expected a number of seconds >= 0");
        else e.length = v.get<double>();
      } else if (k == "frequency") {
        if (!v.is_number_integer() || v.get<long long>() <= 0 || v.get<long long>() > 192000)
          err(kp, "expected samples per second, 1..192000");
        else e.frequency = int(v.get<long long>());
      } else if (k == "channels") {
        if (!v.is_number_integer() || (v.get<long long>() != 1 && v.get<long long>() != 2)) err(kp, "expected 1 or 2");
        else e.channels = int(v.get<long long>());
      } else if (k == "file") {
        // A value that is not a string becomes empty and is refused with the rest. The ".." test
        // covers the whole text, so "a..b.wav" is refused too.
        std::string f = v.is_string() ? v.get<std::string>() : std::string();
        // Content names stay inside the content folder.
        if (!v.is_string() || f.empty() || f.front() == '/' || f.find("..") != std::string::npos)
          err(kp, "expected a relative path inside the content folder");
        else e.file = f;
      } else if (k == "kind") {
        if (!v.is_string()) err(kp, "expected a string");
        else e.kind = v.get<std::string>();
      } else if (k == "text") {
        std::string t = v.is_string() ? v.get<std::string>() : std::string();
        size_t slash = t.find('/');
        // Both sides of the first slash must be non-empty: "Intro/hello" passes, "/hello" and
        // "Intro/" do not.
        if (slash == std::string::npos || slash == 0 || slash + 1 == t.size())
          err(kp, "expected a string-table entry as \"Table/key\"");
        else e.text = t;
      } else {
        err(kp, "unknown key");
      }
    }
    if (!c.contains("name")) err(p, "missing \"name\"");
    if (!c.contains("length")) err(p, "missing \"length\"");
    // seen catches repeats within this manifest; describedBy below catches names taken by another
    // one. The same file name may describe its clips again.
    if (!e.name.empty() && !seen.insert(e.name).second) err(p + "/name", "clip \"" + e.name + "\" listed twice");
    if (!e.name.empty()) {
      auto& by = library().describedBy;
      auto it = by.find(e.name);
      if (it != by.end() && it->second != fileName)
        err(p + "/name", "clip \"" + e.name + "\" is already described by " + it->second);
    }
    out.push_back(std::move(e));
  }
  return errors.size() == before;
}
}  // namespace

bool loadManifestJson(std::string_view json, const std::string& fileName, std::vector<ContentError>& errors) {
  std::vector<Entry> entries;
  // Parsing finishes before the library is touched, so a refused manifest changes no clip and
  // claims no name.
  if (!parse(json, fileName, entries, errors)) return false;
  for (auto& e : entries) {
    ClipRef c = get(e.name);
    c->describe(e.length, e.frequency, e.channels, e.file, e.kind);
    c->setText(e.text);
    library().describedBy[e.name] = fileName;
  }
  return true;
}

bool loadFolder(const std::string& dir, std::vector<ContentError>& errors) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The canonical path makes different spellings of one folder count as the same; if it cannot be
  // worked out, the path as given serves as the key.
  std::string key = fs::weakly_canonical(dir, ec).string();
  if (ec) key = dir;
  if (!library().loadedFolders.insert(key).second) return true;
  if (!fs::is_directory(dir, ec)) return true;  // no clips: every clip has length 0
  std::vector<fs::path> files;
  for (auto& de : fs::directory_iterator(dir, ec))
    if (de.is_regular_file() && de.path().extension() == ".json") files.push_back(de.path());
  // Directory order is unspecified. Sorting fixes which of two manifests describing the same clip
  // is loaded first and which is refused.
  std::sort(files.begin(), files.end());
  bool ok = true;
  for (auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    // Catches a file that did not open. An empty one gets past this and is refused by the parser
    // as invalid JSON.
    if (!in) {
      errors.push_back({f.string(), "", "cannot be read"});
      ok = false;
      continue;
    }
    // The load stands left of && so that it still runs after an earlier manifest has failed.
    ok = loadManifestJson(ss.str(), f.string(), errors) && ok;
  }
  return ok;
}

}  // namespace clips
}  // namespace eng

#pragma once
// Audio clips: named sound assets with a length. Clips live in one
// process-wide library keyed by name, like other content assets; a scene
// field names a clip by its asset name ("" for none).
//
// What a clip is made of comes from the clip manifests, every *.json file
// under content/audio/ (clips.json is the game's): name, length in seconds
// and, for the desktop player's placeholder sound set, the file and the kind
// of sound. Headless, the length is all there is: playback advances on the
// audio clock and ends after it. The format is described in AudioClip.cpp.
//
// A clip named before any manifest knows it exists with length 0 and is
// reported once when first played; loading a manifest later fills it in.
//
// Samples: what a lip-sync reads. The model holds none of its own; a loader
// installed by the program (the desktop and the game binary read the
// generated sound set) supplies them on first use, once per clip and
// language, and tests set them directly. A voiced line (a clip with spoken
// text) has one recording per language: the voice language picks it.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Desc.h"
#include "platform/scene/Reflection.h"

namespace eng {

// A clip's samples mixed down to mono, -1..1.
struct ClipSamples {
  int frequency = 22050;
  std::vector<float> mono;
  // Root mean square over the `window` seconds ending at `at` [0..1].
  float rms(double at, double window) const;
};

class AudioClip {
 public:
  explicit AudioClip(std::string name) : name_(std::move(name)) {}
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  const std::string& name() const { return name_; }
  double length() const { return length_; }        // [s, >= 0]
  int frequency() const { return frequency_; }     // samples per second
  int channels() const { return channels_; }       // 1 mono, 2 stereo
  const std::string& file() const { return file_; }  // relative to the content folder; may be empty
  const std::string& kind() const { return kind_; }  // placeholder sound: "tone", "click", "noise", "music", ...
  // True once a manifest (or code) has described the clip.
  bool known() const { return known_; }
  // The string-table entry a voiced line speaks, "Table/key"; empty for
  // other clips.
  const std::string& text() const { return text_; }
  void setText(std::string t) { text_ = std::move(t); }

  // The samples in the current voice language (any language for clips that
  // speak no text); null when none can be had.
  std::shared_ptr<const ClipSamples> samples() const;
  void setSamples(std::shared_ptr<const ClipSamples> s, std::string_view language = {});
  void forgetSamples() { samples_.clear(); }

  // Tests and tools; manifests go through clips::loadManifest*.
  void describe(double length, int frequency = 44100, int channels = 1, std::string file = {}, std::string kind = {});

 private:
  friend struct ClipLibraryAccess;
  std::string name_;
  double length_ = 0;
  int frequency_ = 44100;
  int channels_ = 1;
  std::string file_;
  std::string kind_;
  std::string text_;
  mutable std::vector<std::pair<std::string, std::shared_ptr<const ClipSamples>>> samples_;  // by language
  bool known_ = false;
  bool reportedUnknown_ = false;
};

using ClipRef = std::shared_ptr<AudioClip>;

namespace clips {
// The clip with this name, created on first use; null for "".
ClipRef get(std::string_view name);
// Only a clip that exists; null otherwise.
ClipRef find(std::string_view name);
// Describes a clip in code (tests): get(name) with its length set.
ClipRef define(std::string_view name, double length);
std::vector<ClipRef> all();

// Reads every *.json under `dir` (content/audio). A bad file is refused whole
// with its problems appended to `errors`; the good ones still load. Reading
// the same folder again does nothing. False when anything was refused.
bool loadFolder(const std::string& dir, std::vector<ContentError>& errors);
// One manifest's text; `fileName` names it in errors.
bool loadManifestJson(std::string_view json, const std::string& fileName, std::vector<ContentError>& errors);

// The language voiced lines speak in (a locale code, "en" at first); the
// program keeps it in step with the display language.
const std::string& voiceLanguage();
void setVoiceLanguage(std::string code);
// Supplies a clip's samples in a language ("" for clips without text).
using SampleLoader = std::function<std::shared_ptr<const ClipSamples>(const AudioClip&, const std::string& language)>;
void setSampleLoader(SampleLoader loader);
SampleLoader& sampleLoaderSlot();

// Logs once per clip that it is not described by any manifest. True when
// the clip is known.
bool checkKnown(AudioClip& clip);
}  // namespace clips

// A clip field in a scene file is the clip's asset name.
template <>
struct ValueTraits<ClipRef> {
  static constexpr ValueKind kind = ValueKind::String;
  static bool from(const Value& v, ClipRef& out) {
    if (v.kind == ValueKind::None) { out = nullptr; return true; }
    if (v.kind != ValueKind::String) return false;
    out = clips::get(v.s);
    return true;
  }
  static Value to(const ClipRef& x) { return Value::fromString(x ? x->name() : std::string()); }
};

}  // namespace eng

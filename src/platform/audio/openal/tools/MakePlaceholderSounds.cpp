// Build step: writes the placeholder sound set, one WAV per clip of the clip
// manifests, into the build tree.
//
//   make_placeholder_sounds CONTENT_AUDIO_DIR OUT_DIR [LOCALES_DIR]
//
// Voiced lines (clips with spoken text) get one recording per language of
// LOCALES_DIR, their text spoken by espeak-ng (see SpokenLines.h); the
// plain placeholder of such a clip is its English recording.
//
// A bad manifest is reported (as the game would) and its clips skipped; the
// build goes on, since the game refuses that manifest at run time anyway.
// Files that already hold the same sound are left alone, so rebuilding does
// not touch every file.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/audio/AudioClip.h"
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "platform/audio/openal/PlaceholderSound.h"
#include "platform/audio/openal/SpokenLines.h"
#include "platform/audio/openal/WavFile.h"

namespace fs = std::filesystem;

namespace {

// Locale code -> "Table/key" -> text.
using Tables = std::map<std::string, std::map<std::string, std::string>>;

Tables readLocales(const fs::path& dir, std::vector<std::string>& codes) {
  Tables out;
  auto read = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return nlohmann::json::parse(ss.str(), nullptr, false);
  };
  nlohmann::json list = read(dir / "locales.json");
  if (!list.is_object() || !list.contains("locales") || !list["locales"].is_array()) {
    std::fprintf(stderr, "warning: %s: no locale list; voiced lines get English only\n",
                 (dir / "locales.json").string().c_str());
    codes = {"en"};
    return out;
  }
  for (auto& c : list["locales"])
    if (c.is_string()) codes.push_back(c.get<std::string>());
  for (auto& code : codes) {
    nlohmann::json t = read(dir / (code + ".json"));
    if (!t.is_object() || !t.contains("tables") || !t["tables"].is_object()) continue;
    for (auto& [table, entries] : t["tables"].items())
      if (entries.is_object())
        for (auto& [key, text] : entries.items())
          if (text.is_string()) out[code][table + "/" + key] = text.get<std::string>();
  }
  return out;
}

// Writes unless the file already holds the same sound.
bool store(const fs::path& out, const eng::al::Pcm& pcm, int& written, int& kept) {
  eng::al::Pcm old;
  std::string error;
  std::error_code ec;
  if (fs::exists(out, ec) && eng::al::readWav(out.string(), old, error) && old.samples == pcm.samples &&
      old.frequency == pcm.frequency && old.channels == pcm.channels) {
    ++kept;
    return true;
  }
  if (!eng::al::writeWav(out.string(), pcm, error)) {
    std::fprintf(stderr, "make_placeholder_sounds: %s\n", error.c_str());
    return false;
  }
  ++written;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: make_placeholder_sounds CONTENT_AUDIO_DIR OUT_DIR [LOCALES_DIR]\n");
    return 1;
  }
  std::vector<std::string> codes;
  Tables tables = argc == 4 ? readLocales(argv[3], codes) : Tables{};
  if (codes.empty()) codes = {"en"};
  bool espeakMissingReported = false;
  std::vector<eng::ContentError> errors;
  std::error_code ec;
  if (fs::is_directory(argv[1], ec) && !eng::clips::loadFolder(argv[1], errors))
    for (auto& e : errors) std::fprintf(stderr, "warning: %s\n", e.text().c_str());
  fs::create_directories(argv[2], ec);
  if (ec) {
    std::fprintf(stderr, "make_placeholder_sounds: cannot create %s: %s\n", argv[2], ec.message().c_str());
    return 1;
  }
  int written = 0, kept = 0;
  int spoken = 0, murmured = 0;
  for (auto& clip : eng::clips::all()) {
    if (!clip->known()) continue;
    if (!clip->text().empty()) {
      for (auto& code : codes) {
        // A line missing from a table is spoken as English, as the game
        // shows its text.
        std::string text;
        for (const std::string& from : {code, std::string("en")}) {
          auto& byKey = tables[from];
          if (auto it = byKey.find(clip->text()); it != byKey.end() && text.empty()) text = it->second;
        }
        eng::al::Pcm pcm;
        std::string error;
        if (text.empty()) {
          std::fprintf(stderr, "warning: clip \"%s\": no text \"%s\" in %s; it murmurs\n", clip->name().c_str(),
                       clip->text().c_str(), code.c_str());
        }
        if (text.empty() || !eng::al::speakLine(text, code, clip->length(), pcm, error)) {
          if (!text.empty() && !espeakMissingReported) {
            std::fprintf(stderr, "warning: voiced lines murmur instead of speaking: %s\n", error.c_str());
            espeakMissingReported = true;
          }
          pcm = eng::al::synthesizePlaceholder(clip->name() + "@" + code, "voice", clip->length(), 1);
          ++murmured;
        } else {
          ++spoken;
        }
        if (!store(fs::path(argv[2]) / eng::al::spokenLineFileName(clip->name(), code), pcm, written, kept)) return 1;
        if (code == "en" && !store(fs::path(argv[2]) / eng::al::placeholderFileName(clip->name()), pcm, written, kept))
          return 1;
      }
      continue;
    }
    eng::al::Pcm pcm = eng::al::synthesizePlaceholder(clip->name(), clip->kind(), clip->length(), clip->channels());
    if (!store(fs::path(argv[2]) / eng::al::placeholderFileName(clip->name()), pcm, written, kept)) return 1;
  }
  if (spoken + murmured > 0) std::printf("voiced lines: %d spoken, %d murmured\n", spoken, murmured);
  std::printf("placeholder sounds: %d written, %d unchanged in %s\n", written, kept, argv[2]);
  return 0;
}

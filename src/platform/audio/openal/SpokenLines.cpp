/*
 * Makes speech recordings for voiced lines and loads sound files back as mono samples. speakLine
 * runs espeak-ng as a child process, reads the WAV it wrote, retries at a higher rate while the
 * words run over, and leaves the exact length to fitToLength. The loader from soundSetSampleLoader
 * looks recordings up through spokenLineFileName, so files must be stored under that name to be
 * found.
 */
#include "platform/audio/openal/SpokenLines.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/audio/openal/WavFile.h"

extern char** environ;

namespace eng::al {

namespace fs = std::filesystem;

std::string spokenLineFileName(std::string_view clipName, std::string_view language) {
  // The language is part of the hashed name, so recordings of one clip stay apart even where the
  // readable part is cut at 48 characters.
  return placeholderFileName(std::string(clipName) + "@" + std::string(language));
}

std::string espeakVoiceFor(std::string_view language) {
  if (language == "zh-Hans" || language == "zh") return "cmn";
  if (language == "pt") return "pt-br";
  if (language == "ar" || language == "ja" || language == "en") return std::string(language);
  return "en";
}

namespace {

int runEspeak(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  // These pointers borrow the strings in args, which must stay alive and unchanged until the spawn
  // call returns.
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", 0, 0);
  posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, "/dev/null", 0, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int status = 0;
  // Waiting here means the WAV is finished before the caller reads it. A child ended by a signal
  // gives -1, like a failed spawn.
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

void fitToLength(Pcm& pcm, double length) {
  // Rounds to the nearest frame, and a negative length counts as 0: 1.5 s at 22050 Hz is 33075
  // frames.
  size_t frames = size_t(std::max(0.0, length) * pcm.frequency + 0.5);
  size_t ch = size_t(std::max(1, pcm.channels));
  size_t have = pcm.samples.size() / ch;
  if (have > frames) {
    // A fade over the last 20 ms so the cut does not click.
    size_t fade = std::min(frames, size_t(pcm.frequency / 50));
    for (size_t i = 0; i < fade; ++i)
      for (size_t c = 0; c < ch; ++c) {
        auto& s = pcm.samples[(frames - fade + i) * ch + c];
        // The gain falls from 1 on the first faded frame to 1/fade on the last; at 22050 Hz the
        // fade is 441 frames.
        s = int16_t(float(s) * float(fade - i) / float(fade));
      }
  }
  pcm.samples.resize(frames * ch, 0);
}

bool speakLine(std::string_view text, std::string_view language, double length, Pcm& out, std::string& error) {
  // The text goes through a file, not the command line, so a line that
  // starts with '-' is spoken rather than read as an option.
  fs::path dir = fs::temp_directory_path() / ("spoken-" + std::to_string(getpid()));
  std::error_code ec;
  fs::create_directories(dir, ec);
  fs::path txt = dir / "line.txt", wav = dir / "line.wav";
  {
    // The enclosing block closes the stream, so the text is flushed to the file before espeak-ng
    // opens it.
    std::ofstream f(txt, std::ios::binary);
    f << text;
  }
  std::string voice = espeakVoiceFor(language);
  int wpm = 165;
  bool ok = false;
  for (int attempt = 0; attempt < 4; ++attempt) {
    int rc = runEspeak({"espeak-ng", "-v", voice, "-s", std::to_string(wpm), "-w", wav.string(), "-f",
                        txt.string()});
    if (rc != 0) {
      error = rc < 0 ? "espeak-ng is not installed" : "espeak-ng failed (exit " + std::to_string(rc) + ")";
      break;
    }
    if (!readWav(wav.string(), out, error)) break;
    // Trim the silence espeak-ng leaves at the end, so "too long" means
    // the words run over.
    size_t ch = size_t(std::max(1, out.channels));
    size_t last = out.samples.size() / ch;
    while (last > 0 && std::abs(out.samples[(last - 1) * ch]) < 64) --last;
    out.samples.resize(last * ch);
    double spoken = out.seconds();
    if (spoken <= length * 0.95 || length <= 0) {
      ok = true;
      break;
    }
    if (wpm >= 450) {
      ok = true;  // as fast as it gets: the end is cut
      break;
    }
    // Aims at 90% of the length so the next try can land under the 95% limit. A line of 3 s for a
    // 2 s clip goes from 165 to 275 words per minute.
    wpm = std::min(450, int(std::ceil(wpm * spoken / (length * 0.9))));
  }
  fs::remove_all(dir, ec);
  if (!ok) return false;
  fitToLength(out, length);
  return true;
}

clips::SampleLoader soundSetSampleLoader(std::string soundDir, std::string contentRoot) {
  return [soundDir, contentRoot](const AudioClip& clip, const std::string& language) -> std::shared_ptr<const ClipSamples> {
    std::error_code ec;
    std::vector<fs::path> candidates;
    if (!clip.text().empty() && !language.empty()) candidates.push_back(fs::path(soundDir) / spokenLineFileName(clip.name(), language));
    // Joining an absolute path with operator/ would discard contentRoot, so such names are not
    // tried, nor are names containing "..".
    if (!clip.file().empty() && clip.file().find("..") == std::string::npos && clip.file().front() != '/')
      candidates.push_back(fs::path(contentRoot) / clip.file());
    candidates.push_back(fs::path(soundDir) / placeholderFileName(clip.name()));
    for (auto& p : candidates) {
      if (!fs::exists(p, ec)) continue;
      Pcm pcm;
      std::string error;
      // An unreadable file is passed over like an absent one, and the next candidate gets its
      // turn.
      if (!readWav(p.string(), pcm, error)) continue;
      auto s = std::make_shared<ClipSamples>();
      s->frequency = pcm.frequency;
      size_t ch = size_t(std::max(1, pcm.channels));
      s->mono.resize(pcm.samples.size() / ch);
      for (size_t i = 0; i < s->mono.size(); ++i) {
        float sum = 0;
        // Averaging the channels, rather than just adding them, keeps the mono value within -1 to
        // 1.
        for (size_t c = 0; c < ch; ++c) sum += float(pcm.samples[i * ch + c]) / 32768.0f;
        s->mono[i] = sum / float(ch);
      }
      return s;
    }
    return nullptr;
  };
}

}  // namespace eng::al

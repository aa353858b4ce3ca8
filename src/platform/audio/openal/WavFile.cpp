/*
 * Moves Pcm sound between memory and WAV files. readWav checks the header before it sizes the
 * sample buffer from it, and writeWav fills a ".part" file that takes the final name only once all
 * frames are written. Both report failure by returning false with a message in error.
 */
#include "platform/audio/openal/WavFile.h"

#include <sndfile.h>

#include <cstdio>
#include <filesystem>

namespace eng::al {

bool readWav(const std::string& path, Pcm& out, std::string& error) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) {
    error = "cannot open \"" + path + "\": " + sf_strerror(nullptr);
    return false;
  }
  if (info.channels < 1 || info.channels > 2 || info.frames <= 0 || info.samplerate <= 0) {
    error = "\"" + path + "\" has " + std::to_string(info.channels) + " channels and " +
            std::to_string(info.frames) + " frames (need 1 or 2 channels and some sound)";
    sf_close(f);
    return false;
  }
  // Ten minutes is far beyond any clip of this game; refuse instead of
  // allocating whatever a broken header claims.
  if (info.frames > sf_count_t(info.samplerate) * 600) {
    error = "\"" + path + "\" is longer than ten minutes";
    sf_close(f);
    return false;
  }
  out.frequency = info.samplerate;
  out.channels = info.channels;
  out.samples.assign(size_t(info.frames) * size_t(info.channels), 0);
  // Counts are in frames, not single samples, and libsndfile converts other sample formats to
  // 16-bit here.
  sf_count_t got = sf_readf_short(f, out.samples.data(), info.frames);
  sf_close(f);
  if (got <= 0) {
    error = "\"" + path + "\" holds no readable samples";
    return false;
  }
  // The header may promise more frames than could be read; dropping the rest keeps seconds() true
  // to the real sound.
  out.samples.resize(size_t(got) * size_t(info.channels));
  return true;
}

bool writeWav(const std::string& path, const Pcm& pcm, std::string& error) {
  SF_INFO info{};
  info.samplerate = pcm.frequency;
  info.channels = pcm.channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  std::string temp = path + ".part";
  SNDFILE* f = sf_open(temp.c_str(), SFM_WRITE, &info);
  if (!f) {
    error = "cannot write \"" + temp + "\": " + sf_strerror(nullptr);
    return false;
  }
  sf_count_t frames = sf_count_t(pcm.samples.size() / size_t(pcm.channels));
  sf_count_t put = sf_writef_short(f, pcm.samples.data(), frames);
  // Closing completes the file, so it has to come before the rename.
  sf_close(f);
  if (put != frames) {
    std::remove(temp.c_str());
    error = "short write to \"" + temp + "\"";
    return false;
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::remove(temp.c_str());
    error = "cannot rename \"" + temp + "\": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace eng::al

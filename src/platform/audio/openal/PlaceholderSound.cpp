#include "platform/audio/openal/PlaceholderSound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace eng::al {

namespace {

uint32_t fnv1a(std::string_view s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

// Small deterministic generator (xorshift) seeded by the clip's name.
struct Noise {
  uint32_t state;
  float next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return float(state) / 2147483648.0f - 1.0f;  // -1..1
  }
};

constexpr double kTwoPi = 6.283185307179586;

float envelope(double t, double length, double attack, double release) {
  double a = attack > 0 ? std::min(1.0, t / attack) : 1.0;
  double r = release > 0 ? std::min(1.0, (length - t) / release) : 1.0;
  return float(std::max(0.0, std::min(a, r)));
}

}  // namespace

std::string placeholderFileName(std::string_view name) {
  std::string base;
  bool gap = false;
  for (unsigned char c : name) {
    bool word = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
    if (word) {
      if (gap && !base.empty()) base += '_';
      base += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      gap = false;
    } else {
      gap = true;
    }
  }
  if (base.empty()) base = "clip";
  if (base.size() > 48) base.resize(48);
  char hash[16];
  std::snprintf(hash, sizeof hash, "%08x", fnv1a(name));
  return base + "-" + hash + ".wav";
}

Pcm synthesizePlaceholder(std::string_view name, std::string_view kind, double length, int channels) {
  Pcm pcm;
  pcm.frequency = 22050;
  pcm.channels = channels == 2 ? 2 : 1;
  double seconds = length > 0 ? std::min(length, kMaxPlaceholderSeconds) : 0.1;
  size_t frames = std::max<size_t>(1, size_t(seconds * pcm.frequency));
  pcm.samples.assign(frames * size_t(pcm.channels), 0);
  uint32_t h = fnv1a(name);
  Noise noise{h | 1u};
  // A pitch from the name: one of a pentatonic set over two octaves.
  const double scale[] = {220.0, 246.9, 277.2, 329.6, 370.0, 440.0, 493.9, 554.4, 659.3, 740.0};
  double base = scale[h % 10];
  float lowpass = 0;
  bool loops = length > kMaxPlaceholderSeconds;  // looped: no fade at the seam

  for (size_t i = 0; i < frames; ++i) {
    double t = double(i) / pcm.frequency;
    float left = 0, right = 0;
    if (kind == "click") {
      // A short tick: a fast-decaying blip of noise and a high partial.
      float e = float(std::exp(-t * 160.0));
      float s = (0.6f * noise.next() + 0.4f * float(std::sin(kTwoPi * base * 8 * t))) * e;
      left = right = s * 0.8f;
    } else if (kind == "noise" || kind == "impact") {
      // Wind or a burst: low-passed noise; an impact decays, a bed breathes.
      float n = noise.next();
      lowpass += (n - lowpass) * (kind == "impact" ? 0.5f : 0.08f);
      float e = kind == "impact" ? float(std::exp(-t * 12.0))
                                 : float(0.6 + 0.4 * std::sin(kTwoPi * 0.25 * t)) *
                                       (loops ? 1.0f : envelope(t, seconds, 0.2, 0.3));
      left = right = lowpass * e * (kind == "impact" ? 1.2f : 1.6f);
    } else if (kind == "music") {
      // Four chords of a slow arpeggio, a bar each, over a soft pad.
      const double roots[] = {1.0, 0.749, 0.891, 0.667};
      double bar = 2.0;
      int chord = int(t / bar) % 4;
      double r = base * 0.5 * roots[chord];
      double step = std::fmod(t, 0.25);
      int note = int(t / 0.25) % 4;
      const double ratios[] = {1.0, 1.26, 1.5, 2.0};
      float arp = float(std::sin(kTwoPi * r * 2 * ratios[note] * t) * std::exp(-step * 9.0));
      float pad = float(0.5 * std::sin(kTwoPi * r * t) + 0.3 * std::sin(kTwoPi * r * 1.5 * t));
      left = 0.35f * arp + 0.25f * pad;
      right = 0.25f * arp + 0.35f * pad;
    } else if (kind == "voice" || kind == "speech") {
      // A murmur: a buzzing tone with a moving formant, in syllables. The
      // syllable rate and a fine pitch step come from the name as well, so
      // the murmurs that stand in for one line in several languages differ.
      double sylLength = 0.18 + 0.01 * double((h >> 8) % 9);
      double syl = std::fmod(t, sylLength) / sylLength;
      float e = float(std::sin(3.14159 * syl));
      double f0 = base * 0.5 * (1 + 0.015 * double((h >> 16) % 13)) * (1 + 0.05 * std::sin(kTwoPi * 3 * t));
      float s = float(std::sin(kTwoPi * f0 * t) + 0.5 * std::sin(kTwoPi * f0 * 2 * t) +
                      0.25 * std::sin(kTwoPi * f0 * 3 * t));
      left = right = 0.3f * s * e * envelope(t, seconds, 0.02, 0.05);
    } else {
      // "tone" and anything else: a sine with a slow vibrato.
      double f = base * (1 + 0.004 * std::sin(kTwoPi * 5 * t));
      float s = float(std::sin(kTwoPi * f * t) + 0.2 * std::sin(kTwoPi * f * 2 * t));
      left = right = 0.5f * s * (loops ? 1.0f : envelope(t, seconds, 0.01, std::min(0.2, seconds * 0.3)));
    }
    auto q = [](float v) { return int16_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32000.0f)); };
    if (pcm.channels == 2) {
      pcm.samples[i * 2] = q(left);
      pcm.samples[i * 2 + 1] = q(right);
    } else {
      pcm.samples[i] = q(0.5f * (left + right));
    }
  }
  return pcm;
}

}  // namespace eng::al

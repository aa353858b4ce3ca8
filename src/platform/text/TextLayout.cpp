/*
 * Splits the text at line feeds and passes each paragraph through one reused ParagraphLayout. Its
 * stages depend on each other's arrays, indexed by code point: levels, faces and scripts define
 * the runs, shaping the runs gives the advances, and the advances decide the line breaks. Lines
 * are not shaped again after breaking; each picks its glyphs out of the shaped runs by cluster.
 * The running top carries the vertical position from one paragraph to the next.
 */
#include "platform/text/TextLayout.h"

#include <fribidi.h>
#include <hb.h>

#include <algorithm>

namespace eng::text {

// The lead byte gives the length and each continuation byte adds six bits: E3 81 82 goes 0x3,
// 0xC1, 0x3042. On an error only one byte is skipped, so decoding picks up again at the next valid
// lead byte; a text cut off after E3 81 gives two U+FFFD.
void decodeUtf8(std::string_view s, std::vector<char32_t>& cps, std::vector<uint32_t>& offsets) {
  cps.clear();
  offsets.clear();
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp = 0;
    size_t n = 1;
    if (c < 0x80) cp = c;
    else if ((c >> 5) == 6) { cp = c & 0x1F; n = 2; }
    else if ((c >> 4) == 14) { cp = c & 0x0F; n = 3; }
    else if ((c >> 3) == 30) { cp = c & 0x07; n = 4; }
    else n = 0;
    bool ok = n > 0 && i + n <= s.size();
    for (size_t k = 1; ok && k < n; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc >> 6) != 2) ok = false;
      else cp = (cp << 6) | (cc & 0x3F);
    }
    if (ok && (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    offsets.push_back(uint32_t(i));
    cps.push_back(ok ? cp : U'\uFFFD');
    i += ok ? n : 1;
  }
}

namespace {

// Breakable spaces (a no-break space is not one).
bool isSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000; }

// Characters that sit between their neighbours without a script of their
// own, drawn with the face before them.
bool isFormat(char32_t c) {
  // Covers zero-width and direction marks, variation selectors and the byte order mark. The
  // carriage return matters because paragraphs split at the line feed only, so a CR LF pair leaves
  // its CR at the paragraph's end.
  return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2069) ||
         (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || c == U'\r';
}

// Scripts written without spaces whose lines may break between any two
// characters.
bool breaksAnywhere(char32_t c) {
  // Hangul syllables are outside these ranges, so there is no break between two of them and Korean
  // text wraps at its spaces.
  return (c >= 0x2E80 && c <= 0x2FFF) || (c >= 0x3000 && c <= 0x30FF) || (c >= 0x3100 && c <= 0x31FF) ||
         (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// Closing punctuation and small kana never start a line; opening
// punctuation never ends one.
bool noBreakBefore(char32_t c) {
  static const char32_t list[] = {U'、', U'。', U'，', U'．', U'！', U'？', U'）', U'」', U'』', U'】', U'〉', U'》',
                                  U'〕', U'・', U'ー', U'…', U'々', U'ぁ', U'ぃ', U'ぅ', U'ぇ', U'ぉ', U'っ', U'ゃ',
                                  U'ゅ', U'ょ', U'ァ', U'ィ', U'ゥ', U'ェ', U'ォ', U'ッ', U'ャ', U'ュ', U'ョ', U'：',
                                  U'；', U'.', U',', U'!', U'?', U')', U':', U';'};
  return std::find(std::begin(list), std::end(list), c) != std::end(list);
}
bool noBreakAfter(char32_t c) {
  static const char32_t list[] = {U'（', U'「', U'『', U'【', U'〈', U'《', U'〔', U'('};
  return std::find(std::begin(list), std::end(list), c) != std::end(list);
}

// A stretch of the paragraph with one level, face and script; an odd level reads right to left. It
// may span several lines.
struct Run {
  size_t start = 0, end = 0;  // code points of the paragraph
  int level = 0;
  uint16_t face = 0;
  hb_script_t script = HB_SCRIPT_COMMON;
  std::vector<PlacedGlyph> glyphs;  // visual order; x is the advance, y the y offset, cluster the code point
  std::vector<float> xOffsets;
};

// The piece of a run that falls on one line. It points into runs_, which must not change while
// parts are in use.
struct Part {
  const Run* run;
  size_t start, end;
};

// Keeps references to the faces and the style, so both must outlive it. Each stage resets the
// arrays it fills, which lets one object serve paragraph after paragraph.
class ParagraphLayout {
 public:
  ParagraphLayout(const std::vector<std::shared_ptr<FontFace>>& faces, const TextStyle& style)
      : faces_(faces), style_(style) {}

  void lay(const char32_t* cps, const uint32_t* offsets, size_t n, TextLayout& out, float& top) {
    cps_ = cps;
    n_ = n;
    bidi();
    pickFaces();
    makeRuns();
    shape();
    for (auto [s, e] : breakLines()) placeLine(s, e, offsets, out, top);
  }

 private:
  void bidi() {
    levels_.assign(n_, 0);
    rtl_ = style_.rightToLeft;
    if (n_ == 0) return;
    std::vector<FriBidiCharType> types(n_);
    std::vector<FriBidiBracketType> brackets(n_);
    std::vector<FriBidiLevel> levels(n_);
    const FriBidiChar* str = reinterpret_cast<const FriBidiChar*>(cps_);
    fribidi_get_bidi_types(str, FriBidiStrIndex(n_), types.data());
    fribidi_get_bracket_types(str, FriBidiStrIndex(n_), types.data(), brackets.data());
    // PAR_ON leaves the direction to the first strong letter. The call below overwrites base with
    // the direction it settled on, which is what rtl_ is then read from.
    FriBidiParType base = style_.rightToLeft ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_ON;
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), FriBidiStrIndex(n_), &base,
                                            levels.data()) == 0)
      return;  // out of memory: logical order
    rtl_ = FRIBIDI_IS_RTL(base);
    for (size_t i = 0; i < n_; ++i) levels_[i] = levels[i];
  }

  void pickFaces() {
    face_.assign(n_, 0);
    script_.assign(n_, HB_SCRIPT_COMMON);
    hb_unicode_funcs_t* uf = hb_unicode_funcs_get_default();
    for (size_t i = 0; i < n_; ++i) {
      char32_t c = cps_[i];
      hb_script_t sc = hb_unicode_script(uf, c);
      script_[i] = sc;
      // Spaces, joiners and combining marks go with the letter before them;
      // digits and punctuation take the first face of the chain that has
      // them, as a standard shaping stack (Pango) picks them.
      bool follows = isSpace(c) || isFormat(c) || sc == HB_SCRIPT_INHERITED;
      // Format characters stay with the previous face even if it lacks them, since a switch would
      // split the run. A space or combining mark stays only if that face has it, and otherwise
      // goes through the search below.
      if (follows && i > 0 && (isFormat(c) || faces_[face_[i - 1]]->has(c))) {
        face_[i] = face_[i - 1];
        continue;
      }
      uint16_t chosen = 0;
      bool found = false;
      for (size_t f = 0; f < faces_.size(); ++f)
        if (faces_[f]->has(c)) {
          chosen = uint16_t(f);
          found = true;
          break;
        }
      // When no face has the character, the previous one draws its missing glyph and the run stays
      // whole. At the paragraph's start that is face 0.
      if (!found && i > 0) chosen = face_[i - 1];
      face_[i] = chosen;
    }
    // Characters without a script of their own take their neighbours'.
    auto real = [](hb_script_t s) {
      return s != HB_SCRIPT_COMMON && s != HB_SCRIPT_INHERITED && s != HB_SCRIPT_UNKNOWN;
    };
    // Two passes: this one carries a script forward, the next fills what precedes the first real
    // script. In a paragraph that opens with a bracket before Hebrew, the bracket is still common
    // after this pass and becomes Hebrew in the second. Digits alone stay common.
    hb_script_t last = HB_SCRIPT_COMMON;
    for (size_t i = 0; i < n_; ++i) {
      if (real(script_[i])) last = script_[i];
      else script_[i] = last;
    }
    hb_script_t next = HB_SCRIPT_COMMON;
    for (size_t i = n_; i-- > 0;) {
      if (real(script_[i])) next = script_[i];
      else script_[i] = next;
    }
  }

  void makeRuns() {
    runs_.clear();
    for (size_t i = 0; i < n_; ++i) {
      if (runs_.empty() || runs_.back().level != levels_[i] || runs_.back().face != face_[i] ||
          runs_.back().script != script_[i]) {
        Run r;
        r.start = i;
        r.level = levels_[i];
        r.face = face_[i];
        r.script = script_[i];
        runs_.push_back(std::move(r));
      }
      runs_.back().end = i + 1;
    }
  }

  void shape() {
    advance_.assign(n_, 0);
    hb_buffer_t* buf = hb_buffer_create();
    hb_language_t lang =
        style_.language.empty() ? hb_language_get_default() : hb_language_from_string(style_.language.c_str(), -1);
    for (Run& r : runs_) {
      // Clearing also resets direction, script and language, so they are set again for each run.
      hb_buffer_clear_contents(buf);
      // The whole paragraph goes in as context: letters join across the edges of runs.
      hb_buffer_add_utf32(buf, reinterpret_cast<const uint32_t*>(cps_), int(n_), unsigned(r.start),
                          int(r.end - r.start));
      hb_buffer_set_direction(buf, r.level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
      hb_buffer_set_script(buf, r.script);
      hb_buffer_set_language(buf, lang);
      // The font is fetched anew for each run, because its scale is shared by everyone who shapes
      // with this face.
      hb_shape(faces_[r.face]->shapingFont(style_.pixelSize), buf, nullptr, 0);
      unsigned count = 0;
      hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
      hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
      for (unsigned g = 0; g < count; ++g) {
        PlacedGlyph pg;
        pg.face = r.face;
        pg.glyph = info[g].codepoint;
        // An index into the whole paragraph, not the run, because the paragraph was passed in as
        // context.
        pg.cluster = info[g].cluster;
        pg.x = float(pos[g].x_advance) / 64.0f;
        // HarfBuzz offsets point up and the layout's y points down.
        pg.y = -float(pos[g].y_offset) / 64.0f;
        r.glyphs.push_back(pg);
        r.xOffsets.push_back(float(pos[g].x_offset) / 64.0f);
        // Characters merged into one glyph share a cluster: a ligature of code points 4 to 6 puts
        // its full advance on 4 and leaves 5 and 6 at zero.
        if (pg.cluster < n_) advance_[pg.cluster] += pg.x;
      }
    }
    hb_buffer_destroy(buf);
  }

  std::vector<std::pair<size_t, size_t>> breakLines() const {
    std::vector<std::pair<size_t, size_t>> lines;
    // An empty paragraph still yields one line, from 0 to 0, so blank lines take up height.
    if (n_ == 0 || style_.maxWidth <= 0) {
      lines.emplace_back(0, n_);
      return lines;
    }
    std::vector<bool> breakBefore(n_, false);
    for (size_t i = 1; i < n_; ++i) {
      char32_t a = cps_[i - 1], b = cps_[i];
      // No break before a space: a row of spaces stays at the end of its line, and the next line
      // starts with the character after it.
      if (isSpace(b)) continue;
      if (isSpace(a)) breakBefore[i] = true;
      else if ((breaksAnywhere(a) || breaksAnywhere(b)) && !noBreakBefore(b) && !noBreakAfter(a))
        breakBefore[i] = true;
    }
    size_t start = 0;
    while (start < n_) {
      float w = 0;
      size_t brk = 0, i = start;
      for (; i < n_; ++i) {
        if (i > start && breakBefore[i]) brk = i;
        w += advance_[i];
        // Spaces may hang past the edge, and the small tolerance absorbs rounding. With width 100,
        // three-letter words of 40 and spaces of 5, the third word crosses at code point 8 and the
        // line ends there. If the line has no break yet, the word overflows up to the next one.
        // Since brk lies past start, every line makes progress.
        if (!isSpace(cps_[i]) && w > style_.maxWidth + 0.01f && brk > start) break;
      }
      size_t end = i < n_ ? brk : n_;
      lines.emplace_back(start, end);
      start = end;
    }
    return lines;
  }

  void placeLine(size_t s, size_t e, const uint32_t* offsets, TextLayout& out, float& top) {
    // Trailing spaces get no glyphs and do not count towards the line's width.
    size_t visibleEnd = e;
    while (visibleEnd > s && isSpace(cps_[visibleEnd - 1])) --visibleEnd;
    std::vector<Part> parts;
    for (const Run& r : runs_) {
      size_t a = std::max(r.start, s), b = std::min(r.end, visibleEnd);
      if (a < b) parts.push_back({&r, a, b});
    }
    // Visual order: from the highest level down to the lowest odd one,
    // reverse every stretch of runs at that level or above.
    int maxLevel = 0, minOdd = 1 << 30;
    for (const Part& p : parts) {
      maxLevel = std::max(maxLevel, p.run->level);
      if (p.run->level % 2) minOdd = std::min(minOdd, p.run->level);
    }
    // Runs at levels 1, 2, 1 (Hebrew, number, Hebrew) are reversed as a whole at level 1, so the
    // last word comes first from the left. Glyphs within a run are already in visual order from
    // HarfBuzz. A line without odd levels skips the loop, as minOdd stays huge.
    for (int level = maxLevel; level >= minOdd && level > 0; --level) {
      for (size_t i = 0; i < parts.size();) {
        if (parts[i].run->level < level) {
          ++i;
          continue;
        }
        size_t j = i;
        while (j < parts.size() && parts[j].run->level >= level) ++j;
        std::reverse(parts.begin() + long(i), parts.begin() + long(j));
        i = j;
      }
    }

    TextLine line;
    line.firstGlyph = out.glyphs.size();
    line.rightToLeft = rtl_;
    float asc = 0, desc = 0;
    std::vector<bool> used(faces_.size(), false);
    float x = 0;
    for (const Part& p : parts) {
      used[p.run->face] = true;
      for (size_t g = 0; g < p.run->glyphs.size(); ++g) {
        const PlacedGlyph& src = p.run->glyphs[g];
        if (src.cluster < p.start || src.cluster >= p.end) continue;
        PlacedGlyph pg = src;
        // The offset shifts only this glyph; the pen moves on by the advance alone.
        pg.x = x + p.run->xOffsets[g];
        // From paragraph index to byte offset in the whole text.
        pg.cluster = offsets[src.cluster];
        x += src.x;
        out.glyphs.push_back(pg);
      }
    }
    // A line with nothing visible takes its height from the first face.
    if (parts.empty()) used[0] = true;
    for (size_t f = 0; f < faces_.size(); ++f)
      if (used[f]) {
        asc = std::max(asc, faces_[f]->ascender(style_.pixelSize));
        desc = std::max(desc, faces_[f]->descender(style_.pixelSize));
      }
    float natural = asc + desc + faces_[0]->lineGap(style_.pixelSize);
    line.glyphCount = out.glyphs.size() - line.firstGlyph;
    line.width = x;
    line.top = top;
    line.height = natural * std::max(0.1f, style_.lineSpacing);
    // Extra height is split evenly above and below: ascent 16, descent 4, no gap and spacing 1.5
    // give height 30 and a baseline 21 below the top.
    line.baseline = top + (line.height - (asc + desc)) * 0.5f + asc;
    // Until here y held only the shaping offset; the baseline is known once all faces on the line
    // have been measured.
    for (size_t g = line.firstGlyph; g < out.glyphs.size(); ++g) out.glyphs[g].y += line.baseline;
    top += line.height;
    out.width = std::max(out.width, line.width);
    out.lines.push_back(line);
  }

  const std::vector<std::shared_ptr<FontFace>>& faces_;
  const TextStyle& style_;
  const char32_t* cps_ = nullptr;
  size_t n_ = 0;
  bool rtl_ = false;
  std::vector<int> levels_;
  std::vector<uint16_t> face_;
  std::vector<hb_script_t> script_;
  std::vector<Run> runs_;
  std::vector<float> advance_;
};

}  // namespace

TextLayout layoutText(std::string_view utf8, const std::vector<std::shared_ptr<FontFace>>& faces,
                      const TextStyle& style) {
  TextLayout out;
  out.faces = faces;
  out.pixelSize = style.pixelSize;
  // Written as a negation so that a NaN size is refused too. ParagraphLayout relies on at least
  // one face being present.
  if (faces.empty() || !(style.pixelSize > 0) || utf8.empty()) return out;
  std::vector<char32_t> cps;
  std::vector<uint32_t> offsets;
  decodeUtf8(utf8, cps, offsets);
  float top = 0;
  size_t start = 0;
  ParagraphLayout para(faces, style);
  // Runs one past the last code point to lay out the final paragraph. A text ending in a line feed
  // therefore gets an empty last line.
  for (size_t i = 0; i <= cps.size(); ++i) {
    if (i < cps.size() && cps[i] != U'\n') continue;
    para.lay(cps.data() + start, offsets.data() + start, i - start, out, top);
    start = i + 1;
  }
  out.height = top;
  return out;
}

}  // namespace eng::text

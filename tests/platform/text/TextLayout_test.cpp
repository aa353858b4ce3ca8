// Text shaping and layout on the system's Noto faces: joined Arabic forms,
// the visual order of mixed right-to-left and left-to-right text, Hebrew,
// Thai marks, the font fallback chain, one visual size across scripts, line
// breaking by script, the glyph atlas, and the arena's Arabic texts against
// Pango's layout of them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/text/FaceCatalog.h"
#include "platform/text/GlyphAtlas.h"
#include "platform/text/TextLayout.h"
#include "platform/ui/Font.h"

using namespace eng;
using namespace eng::text;

namespace {

class Text : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* n : {"Noto Sans", "Noto Sans Arabic", "Noto Sans Hebrew", "Noto Sans Thai", "Noto Sans JP",
                          "Noto Sans SC"})
      if (!catalog.knows(n)) GTEST_SKIP() << n << " is not installed (fonts-noto-core, fonts-noto-cjk)";
  }
  void TearDown() override { fonts::resetAll(); }

  TextLayout lay(std::string_view s, TextStyle style = {}, const FontAsset* font = nullptr) {
    if (style.pixelSize == 16) style.pixelSize = 32;
    return layoutText(s, catalog.faces(font, style.language), style);
  }
  // Byte offsets of the shown characters, left to right.
  static std::vector<uint32_t> clusters(const TextLayout& l) {
    std::vector<uint32_t> r;
    for (auto& g : l.glyphs) r.push_back(g.cluster);
    return r;
  }
  static std::string faceOf(const TextLayout& l, size_t glyph) { return l.faces[l.glyphs[glyph].face]->name(); }
  static uint32_t offsetOf(std::string_view text, std::string_view part) { return uint32_t(text.find(part)); }

  FaceCatalog catalog = FaceCatalog::system();
};

}  // namespace

TEST_F(Text, AnArabicWordIsDrawnWithItsJoinedForms) {
  // beh, yeh, teh: initial, medial and final forms, none of them isolated.
  const std::string word = "بيت";
  TextLayout l = lay(word);
  ASSERT_EQ(l.glyphs.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(faceOf(l, i), "Noto Sans Arabic");
  const char* letters[] = {"ب", "ي", "ت"};  // logical order
  for (size_t i = 0; i < 3; ++i) {
    uint32_t isolated = lay(letters[i]).glyphs.at(0).glyph;
    // Visual order is right to left: the first letter is the last glyph.
    const PlacedGlyph& g = l.glyphs[2 - i];
    EXPECT_EQ(g.cluster, uint32_t(2 * i)) << letters[i];
    EXPECT_NE(g.glyph, isolated) << letters[i] << " is drawn isolated inside the word";
  }
  EXPECT_TRUE(l.lines[0].rightToLeft);
}

TEST_F(Text, AMixedArabicSentenceKeepsNumbersAndEnglishWordsLeftToRight) {
  // "Play 12 times with Bob": Arabic words right to left, the number and the
  // English word inside them left to right.
  const std::string s = "العب 12 مرة مع Bob";
  TextStyle style;
  style.rightToLeft = true;
  TextLayout l = lay(s, style);
  std::vector<uint32_t> c = clusters(l);
  auto pos = [&](std::string_view part) {
    return std::find(c.begin(), c.end(), offsetOf(s, part)) - c.begin();
  };
  // Left to right on screen: Bob, مع, مرة, 12, العب.
  EXPECT_LT(pos("Bob"), pos("مع"));
  EXPECT_LT(pos("مع"), pos("مرة"));
  EXPECT_LT(pos("مرة"), pos("12"));
  EXPECT_LT(pos("12"), pos("العب"));
  EXPECT_EQ(pos("Bob") + 1, pos("ob")) << "English letters left to right";
  EXPECT_EQ(pos("12") + 1, pos("2 ")) << "digits left to right";
  EXPECT_EQ(c.back(), 0u) << "the sentence starts at the right edge";
  EXPECT_EQ(faceOf(l, size_t(pos("Bob"))), "Noto Sans");
  EXPECT_EQ(faceOf(l, size_t(pos("مع"))), "Noto Sans Arabic");
  for (size_t i = 1; i < l.glyphs.size(); ++i) EXPECT_GE(l.glyphs[i].x, l.glyphs[i - 1].x - 0.01f);

  // Without the right-to-left flag the first strong letter (Arabic) decides.
  EXPECT_EQ(clusters(lay(s)), c);
  // An English sentence with an Arabic word keeps English order around it.
  const std::string e = "Say مرحبا now";
  TextLayout le = lay(e);
  std::vector<uint32_t> ce = clusters(le);
  EXPECT_EQ(ce.front(), 0u);
  EXPECT_FALSE(le.lines[0].rightToLeft);
  auto posE = [&](std::string_view part) { return std::find(ce.begin(), ce.end(), offsetOf(e, part)) - ce.begin(); };
  EXPECT_GT(posE("مرحبا"), posE("حبا")) << "the Arabic word itself right to left";
  EXPECT_LT(posE("حبا"), posE("now"));
}

TEST_F(Text, HebrewReadsRightToLeftInItsOwnFace) {
  const std::string s = "שלום עולם";  // "hello world"
  TextLayout l = lay(s);
  ASSERT_FALSE(l.empty());
  std::vector<uint32_t> c = clusters(l);
  EXPECT_EQ(c.back(), 0u) << "the first letter at the right";
  EXPECT_EQ(c.front(), s.size() - std::string("ם").size()) << "the last letter (final mem) at the left";
  for (size_t i = 0; i < l.glyphs.size(); ++i) EXPECT_EQ(faceOf(l, i), "Noto Sans Hebrew");
  EXPECT_TRUE(l.lines[0].rightToLeft);
}

TEST_F(Text, ThaiMarksSitOnTheirLettersAndAWordIsNeverBroken) {
  const std::string s = "สวัสดี";  // "hello": two marks above letters
  TextLayout l = lay(s);
  ASSERT_GE(l.glyphs.size(), 5u);
  for (size_t i = 0; i < l.glyphs.size(); ++i) EXPECT_EQ(faceOf(l, i), "Noto Sans Thai");
  // The marks take no room of their own: the word is as wide as its four
  // letters.
  EXPECT_NEAR(l.width, lay("สวสด").width, 0.5f);
  TextStyle narrow;
  narrow.maxWidth = 10;
  EXPECT_EQ(lay(s, narrow).lines.size(), 1u) << "no break inside a Thai word";
}

TEST_F(Text, TheFallbackChainIsTheFontThenItsListThenTheLanguagesFaces) {
  FontRef title = fonts::get("Title Font");  // a name the catalog has no file for
  EXPECT_EQ(catalog.chain(title.get(), "ja"),
            (std::vector<std::string>{"Title Font", "Noto Sans", "Noto Sans JP", "Noto Sans Arabic",
                                      "Noto Sans Hebrew", "Noto Sans Thai", "Noto Sans Devanagari"}));
  // One character, drawn differently per language: each locale its own face.
  struct Case {
    const char* language;
    const char* face;
  };
  for (Case c : {Case{"ja", "Noto Sans JP"}, Case{"zh-Hans", "Noto Sans SC"}, Case{"zh-Hant", "Noto Sans TC"},
                 Case{"zh-TW", "Noto Sans TC"}, Case{"ko", "Noto Sans KR"}, Case{"pt", "Noto Sans SC"}}) {
    TextStyle style;
    style.language = c.language;
    TextLayout l = lay("直", style, title.get());
    ASSERT_EQ(l.glyphs.size(), 1u);
    EXPECT_EQ(faceOf(l, 0), c.face) << c.language;
  }
  EXPECT_NE(lay("直", {.language = "ja"}).glyphs[0].glyph, lay("直", {.language = "zh-Hans"}).glyphs[0].glyph)
      << "the Japanese and Chinese forms of the character are different glyphs";

  // The font's own fallback list comes before the language's face.
  FontRef main = fonts::get("Noto Sans");
  main->appendFallback(fonts::get("Noto Sans JP"));
  TextStyle zh;
  zh.language = "zh-Hans";
  TextLayout l = lay("Play 直", zh, main.get());
  EXPECT_EQ(faceOf(l, 0), "Noto Sans");
  EXPECT_EQ(faceOf(l, l.glyphs.size() - 1), "Noto Sans JP");
  // A font that has the letters wins over the default one.
  FontRef naskh = fonts::get("Noto Naskh Arabic");
  if (catalog.knows("Noto Naskh Arabic")) {
    EXPECT_EQ(faceOf(lay("مع", {}, naskh.get()), 0), "Noto Naskh Arabic");
  }
}

TEST_F(Text, EveryScriptIsDrawnAtTheSameVisualSize) {
  // Ink heights of comparable letters at one pixel size: a Latin capital, a
  // CJK ideograph, an Arabic alef, a Hebrew lamed, a Thai letter with its
  // ascender. None may come out at half the size of the others.
  const float px = 40;
  struct Case {
    const char* text;
    const char* face;
  };
  std::vector<float> heights;
  for (Case c : {Case{"H", "Noto Sans"}, Case{"日", "Noto Sans JP"}, Case{"ا", "Noto Sans Arabic"},
                 Case{"ל", "Noto Sans Hebrew"}, Case{"ป", "Noto Sans Thai"}}) {
    TextStyle style;
    style.pixelSize = px;
    style.language = "ja";
    TextLayout l = lay(c.text, style);
    ASSERT_EQ(l.glyphs.size(), 1u) << c.text;
    EXPECT_EQ(faceOf(l, 0), c.face);
    float h = l.faces[l.glyphs[0].face]->ink(l.glyphs[0].glyph, px).height();
    EXPECT_GT(h, px * 0.55f) << c.text;
    EXPECT_LT(h, px * 0.95f) << c.text;
    heights.push_back(h);
    // Lines leave room for the script's marks (Arabic's reach furthest).
    EXPECT_GT(l.height, px * 1.1f) << c.text;
    EXPECT_LT(l.height, px * 2.2f) << c.text;
  }
  auto [lo, hi] = std::minmax_element(heights.begin(), heights.end());
  EXPECT_LT(*hi / *lo, 1.35f);
}

TEST_F(Text, LinesBreakBetweenWordsAndBetweenCjkCharactersButNeverInsideAWord) {
  struct Case {
    const char* text;
    const char* language;
    float maxWidthEms;
    std::vector<std::string> lines;
  };
  std::vector<Case> cases = {
      {"one two three", "en", 5, {"one two", "three"}},
      {"unbreakable", "en", 2, {"unbreakable"}},
      {"日本語のテキスト。", "ja", 4, {"日本語の", "テキス", "ト。"}},
      {"设置语言", "zh-Hans", 2.5f, {"设置", "语言"}},
      {"Hello 世界", "ja", 3.3f, {"Hello", "世界"}},
      {"first\nsecond", "en", 0, {"first", "second"}},
  };
  for (const Case& c : cases) {
    TextStyle style;
    style.language = c.language;
    style.maxWidth = c.maxWidthEms * 32;
    std::string text = c.text;
    TextLayout l = lay(text, style);
    std::vector<std::string> got;
    for (const TextLine& line : l.lines) {
      std::vector<uint32_t> offs;
      for (size_t g = line.firstGlyph; g < line.firstGlyph + line.glyphCount; ++g) offs.push_back(l.glyphs[g].cluster);
      if (offs.empty()) {
        got.emplace_back();
        continue;
      }
      uint32_t a = *std::min_element(offs.begin(), offs.end());
      uint32_t b = *std::max_element(offs.begin(), offs.end());
      size_t end = b + 1;
      while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
      got.push_back(text.substr(a, end - a));
      if (c.maxWidthEms > 0 && c.lines.size() > 1) {
        EXPECT_LE(line.width, style.maxWidth + 0.5f) << c.text;
      }
    }
    EXPECT_EQ(got, c.lines) << c.text;
    for (size_t i = 1; i < l.lines.size(); ++i) EXPECT_GT(l.lines[i].baseline, l.lines[i - 1].baseline);
  }
}

TEST_F(Text, TheAtlasBakesEachGlyphOnceAndStartsOverWhenFull) {
  auto face = catalog.face("Noto Sans");
  GlyphAtlas atlas(64);
  uint32_t a = face->glyphFor(U'A');
  const GlyphAtlas::Entry* e = atlas.glyph(*face, a, 20);
  ASSERT_NE(e, nullptr);
  EXPECT_GT(e->width, 5);
  EXPECT_GT(e->top, 10) << "a capital stands on the baseline";
  uint64_t version = atlas.version();
  EXPECT_EQ(atlas.glyph(*face, a, 20), e);
  EXPECT_EQ(atlas.version(), version) << "not baked twice";
  int covered = 0;
  for (int y = 0; y < e->height; ++y)
    for (int x = 0; x < e->width; ++x) covered += atlas.pixels()[size_t(e->y + y) * 64 + size_t(e->x + x)] > 128;
  EXPECT_GT(covered, 20);
  // A 64-pixel atlas holds few large glyphs: the rest wait for the next frame.
  int refused = 0;
  for (char32_t c = U'B'; c <= U'Z'; ++c) refused += atlas.glyph(*face, face->glyphFor(c), 30) == nullptr;
  EXPECT_GT(refused, 0);
  atlas.beginFrame();
  EXPECT_EQ(atlas.restarts(), 1);
  EXPECT_EQ(atlas.glyphCount(), 0u);
  EXPECT_NE(atlas.glyph(*face, face->glyphFor(U'Z'), 30), nullptr);
  const GlyphAtlas::Entry* space = atlas.glyph(*face, face->glyphFor(U' '), 30);
  ASSERT_NE(space, nullptr);
  EXPECT_EQ(space->width, 0) << "a blank glyph takes no room";
}

TEST(TextUtf8, BrokenBytesBecomeReplacementCharactersWithTheirOffsets) {
  std::vector<char32_t> cps;
  std::vector<uint32_t> offs;
  decodeUtf8("a\xC3\xA9\xFF" "\xE6\x97\xA5" "\xE6\x97", cps, offs);
  EXPECT_EQ(cps, (std::vector<char32_t>{U'a', U'é', 0xFFFD, U'日', 0xFFFD, 0xFFFD}));
  EXPECT_EQ(offs, (std::vector<uint32_t>{0, 1, 3, 4, 7, 8}));
}

// The Arabic texts of the arena's HUD and pause menu, laid out as the game
// draws them, against Pango (pango-view, a standard HarfBuzz + FriBidi +
// fontconfig stack) given the same faces in the same order: the same glyphs
// of the same faces in the same visual order.
TEST_F(Text, TheArenasArabicTextsMatchPangoGlyphForGlyph) {
  if (std::system("command -v pango-view >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "pango-view is not installed (pango1.0-tools)";
  std::ifstream in(std::string(GAME_TEST_CONTENT_DIR) + "/locales/ar.json");
  nlohmann::json ar = nlohmann::json::parse(in);
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("text-pango-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (auto [table, key] : {std::pair{"Game", "arena.title"}, std::pair{"Game", "arena.controls"},
                            std::pair{"UI", "pause.title"}, std::pair{"UI", "pause.resume"},
                            std::pair{"UI", "pause.restart"}, std::pair{"UI", "window.background"}}) {
    std::string s = ar["tables"][table][key].get<std::string>();
    TextStyle style;
    style.language = "ar";
    style.rightToLeft = true;
    TextLayout l = lay(s, style);
    std::vector<std::pair<std::string, uint32_t>> ours;
    for (const PlacedGlyph& g : l.glyphs) ours.emplace_back(l.faces[g.face]->familyName(), g.glyph);

    std::string families;
    for (const auto& f : l.faces) families += (families.empty() ? "" : ",") + f->familyName();
    fs::path textFile = dir / "text.txt", out = dir / "layout.json";
    std::ofstream(textFile) << s;
    std::string cmd = "pango-view -q --rtl --no-auto-dir --language=ar --font='" + families + " 32' --serialize-to=" +
                      out.string() + " -o " + (dir / "ref.png").string() + " " + textFile.string() +
                      " >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    nlohmann::json ref = nlohmann::json::parse(std::ifstream(out));
    std::vector<std::pair<std::string, uint32_t>> theirs;
    for (auto& line : ref["output"]["lines"])
      for (auto& run : line["runs"]) {
        std::string desc = run["font"]["description"].get<std::string>();
        std::string family = desc.substr(0, desc.rfind(' '));
        for (auto& g : run["glyphs"]) theirs.emplace_back(family, g["glyph"].get<uint32_t>());
      }
    EXPECT_EQ(ours, theirs) << key << ": " << s;
  }
  fs::remove_all(dir);
}

namespace {
// Ink per pixel column, cropped to the ink, resampled to `bins` and blurred.
std::vector<double> columnProfile(const std::vector<uint8_t>& ink, int width, int height, int bins) {
  std::vector<double> cols(size_t(width), 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) cols[size_t(x)] += ink[size_t(y) * size_t(width) + size_t(x)] / 255.0;
  int a = 0, b = width - 1;
  while (a < b && cols[size_t(a)] < 0.5) ++a;
  while (b > a && cols[size_t(b)] < 0.5) --b;
  std::vector<double> out(size_t(bins), 0);
  for (int x = a; x <= b; ++x) out[size_t(std::min(bins - 1, (x - a) * bins / (b - a + 1)))] += cols[size_t(x)];
  // Hinting moves strokes by a pixel between renderers: blur them over
  // neighbouring bins.
  std::vector<double> smooth(out.size(), 0);
  for (size_t i = 0; i < out.size(); ++i)
    for (size_t j = i > 2 ? i - 2 : 0; j < std::min(out.size(), i + 3); ++j) smooth[i] += out[j];
  return smooth;
}
double correlation(const std::vector<double>& p, const std::vector<double>& q) {
  double mp = 0, mq = 0;
  for (size_t i = 0; i < p.size(); ++i) mp += p[i], mq += q[i];
  mp /= double(p.size()), mq /= double(q.size());
  double num = 0, dp = 0, dq = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    num += (p[i] - mp) * (q[i] - mq);
    dp += (p[i] - mp) * (p[i] - mp);
    dq += (q[i] - mq) * (q[i] - mq);
  }
  return num / std::sqrt(dp * dq + 1e-12);
}
}  // namespace

// The Arabic pause menu as our atlas draws it, against Pango's own
// rendering (its FreeType backend) of the same text with the same faces:
// the ink, column by column, falls in the same order.
TEST_F(Text, TheArabicPauseMenuRendersLikePango) {
  if (std::system("command -v pango-view >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "pango-view is not installed (pango1.0-tools)";
  std::ifstream in(std::string(GAME_TEST_CONTENT_DIR) + "/locales/ar.json");
  nlohmann::json ar = nlohmann::json::parse(in);
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("text-pango-render-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (const char* key : {"pause.title", "pause.resume", "pause.restart", "pause.menu", "pause.exit"}) {
    std::string s = ar["tables"]["UI"][key].get<std::string>();
    TextStyle style;
    style.language = "ar";
    style.rightToLeft = true;
    TextLayout l = lay(s, style);
    ASSERT_FALSE(l.empty()) << key;
    // Ours: the atlas's glyphs placed as the painter places them.
    int w = int(std::ceil(l.width)) + 8, h = int(std::ceil(l.height)) + 8;
    std::vector<uint8_t> ours(size_t(w) * size_t(h), 0);
    GlyphAtlas atlas(1024);
    for (const PlacedGlyph& g : l.glyphs) {
      const GlyphAtlas::Entry* e = atlas.glyph(*l.faces[g.face], g.glyph, 32);
      ASSERT_NE(e, nullptr);
      int x0 = int(std::round(g.x)) + e->left + 4, y0 = int(std::round(g.y)) - e->top + 4;
      for (int y = 0; y < e->height; ++y)
        for (int x = 0; x < e->width; ++x) {
          int px = x0 + x, py = y0 + y;
          if (px < 0 || py < 0 || px >= w || py >= h) continue;
          uint8_t v = atlas.pixels()[size_t(e->y + y) * size_t(atlas.size()) + size_t(e->x + x)];
          uint8_t& o = ours[size_t(py) * size_t(w) + size_t(px)];
          o = std::max(o, v);
        }
    }
    // Theirs: a PGM, black on white.
    std::string families;
    for (const auto& f : l.faces) families += (families.empty() ? "" : ",") + f->familyName();
    fs::path textFile = dir / "text.txt", pgm = dir / "ref.pgm";
    std::ofstream(textFile) << s;
    std::string cmd = "pango-view -q --backend=ft2 --pixels --margin=0 --rtl --no-auto-dir --language=ar --font='" +
                      families + " 32' -o " + pgm.string() + " " + textFile.string() + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream ref(pgm, std::ios::binary);
    std::string magic;
    int rw = 0, rh = 0, maxval = 0;
    ref >> magic >> rw >> rh >> maxval;
    ref.get();
    ASSERT_EQ(magic, "P5");
    std::vector<uint8_t> theirs(size_t(rw) * size_t(rh));
    ref.read(reinterpret_cast<char*>(theirs.data()), std::streamsize(theirs.size()));
    for (uint8_t& v : theirs) v = uint8_t(255 - v);

    auto p = columnProfile(ours, w, h, 48), q = columnProfile(theirs, rw, rh, 48);
    std::vector<double> mirrored(p.rbegin(), p.rend());
    EXPECT_GT(correlation(p, q), 0.9) << key << ": " << s;
    EXPECT_GT(correlation(p, q), correlation(mirrored, q) + 0.5) << key << ": the order matters";
  }
  fs::remove_all(dir);
}

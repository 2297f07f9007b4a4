// The text metrics of the pictures: the widths held against the font files themselves, and the
// breaking of long texts into lines.
#include "text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What font_widths.py reads out of a font file: its lines after the first (the ASCII widths, then the
// others as "U+XXXX width" pairs).
std::vector<std::string> widths_in(const std::string& font) {
  const std::string command = "'" FIELDPLOT_PYTHON "' '" FIELDPLOT_FONT_WIDTHS "' '" + font + "'";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  if (pipe != nullptr) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    pclose(pipe);
  }
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The UTF-8 text of one code point.
std::string utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xc0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    s += static_cast<char>(0xe0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    s += static_cast<char>(0x80 | (c & 0x3f));
  }
  return s;
}

TEST(FieldplotText, WidthsAreTheFontsOwn) {
  // At a size of 2048 a width in user units is the font's advance width in its units per em.
  struct Case {
    const char* font;
    fieldplot::Weight weight;
  };
  const Case cases[] = {{FIELDPLOT_FONT_DIR "/DejaVuSans.ttf", fieldplot::Weight::normal},
                        {FIELDPLOT_FONT_DIR "/DejaVuSans-Bold.ttf", fieldplot::Weight::bold}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font);
    const std::vector<std::string> lines = widths_in(c.font);
    ASSERT_EQ(lines.size(), 3u) << "font_widths.py could not read the font; scripts/setup.sh installs it";
    EXPECT_NE(lines[0].find("units per em 2048"), std::string::npos) << lines[0];
    std::istringstream ascii(lines[1]);
    for (char32_t code = 0x20; code < 0x7f; ++code) {
      std::string width;
      std::getline(ascii, width, ',');
      EXPECT_EQ(fieldplot::text_width(utf8(code), 2048, c.weight), std::stod(width)) << "character " << utf8(code);
    }
    std::istringstream others(lines[2]);
    for (std::string pair; std::getline(others, pair, ',');) {
      unsigned code = 0;
      int width = 0;
      ASSERT_EQ(std::sscanf(pair.c_str(), " U+%x %d", &code, &width), 2) << pair;
      EXPECT_EQ(fieldplot::text_width(utf8(code), 2048, c.weight), width) << pair;
    }
  }
  // A character the table does not hold counts as a whole em, wider than any the pictures use.
  EXPECT_EQ(fieldplot::text_width("\u4e2d", 12), 12.0);
  EXPECT_EQ(fieldplot::text_width("", 12), 0.0);
}

TEST(FieldplotText, LongTextsBreakAtBlanks) {
  // "0" is 1303/2048 em and the blank 651/2048 em wide: at size 2048 "00 00" is 5863 units.
  struct Case {
    const char* text;
    double width;
    std::vector<std::string> lines;
    const char* checks;
  };
  const Case cases[] = {
      {"00 00", 5863, {"00 00"}, "exactly as wide as the room"},
      {"00 00", 5862, {"00", "00"}, "one unit too wide"},
      {"0000000 00", 3000, {"0000000", "00"}, "a word wider than the room stands alone"},
      {"00  00 ", 5863, {"00 00"}, "blanks between words count once"},
      {"", 100, {""}, "nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.checks);
    EXPECT_EQ(fieldplot::wrapped(c.text, 2048, c.width), c.lines);
  }
}

}  // namespace

/*
 * Measures text by adding up character advances, and breaks text into lines with that measure.
 * text_width decodes UTF-8 one code point at a time with next_code, looks up each width with
 * advance and scales the sum from font units to the wanted size. wrapped takes words greedily and
 * decides its breaks with text_width. The tables are constant and no state is kept between calls.
 */
#include "text.h"

#include <array>
#include <cstdint>

namespace fieldplot {

namespace {

// Advance widths, in units of 1/2048 em, of the printable ASCII characters (blank to tilde) and of the
// few others the pictures use, as the fonts' hmtx tables give them (DejaVuSans.ttf and
// DejaVuSans-Bold.ttf of Debian's fonts-dejavu-core; font_widths.py reads them out).
constexpr double em_units = 2048.0;
// The index is the code minus 0x20: 'A' (0x41) is entry 33, 1401 units. The order of the entries
// must stay in step with the range test in advance.
constexpr std::array<std::uint16_t, 95> ascii_normal{
    651,  821,  942,  1716, 1303, 1946, 1597, 563,  799,  799,  1024, 1716, 651,  739,  651,  690,  1303, 1303, 1303,
    1303, 1303, 1303, 1303, 1303, 1303, 1303, 690,  690,  1716, 1716, 1716, 1087, 2048, 1401, 1405, 1430, 1577, 1294,
    1178, 1587, 1540, 604,  604,  1343, 1141, 1767, 1532, 1612, 1235, 1612, 1423, 1300, 1251, 1499, 1401, 2025, 1403,
    1251, 1403, 799,  690,  799,  1716, 1024, 1024, 1255, 1300, 1126, 1300, 1260, 721,  1300, 1298, 569,  569,  1186,
    569,  1995, 1298, 1253, 1300, 1300, 842,  1067, 803,  1298, 1212, 1675, 1212, 1212, 1075, 1303, 690,  1303, 1716};
constexpr std::array<std::uint16_t, 95> ascii_bold{
    713,  934,  1067, 1716, 1425, 2052, 1786, 627,  936,  936,  1071, 1716, 778,  850,  778,  748,  1425, 1425, 1425,
    1425, 1425, 1425, 1425, 1425, 1425, 1425, 819,  819,  1716, 1716, 1716, 1188, 2048, 1585, 1561, 1503, 1700, 1399,
    1399, 1681, 1714, 762,  762,  1587, 1305, 2038, 1714, 1741, 1501, 1741, 1577, 1475, 1397, 1663, 1585, 2259, 1579,
    1483, 1485, 936,  748,  936,  1716, 1024, 1024, 1382, 1466, 1214, 1466, 1389, 891,  1466, 1458, 702,  702,  1362,
    702,  2134, 1458, 1407, 1466, 1466, 1010, 1219, 979,  1458, 1335, 1892, 1321, 1335, 1192, 1458, 748,  1458, 1716};

struct Other {
  char32_t code;
  std::uint16_t normal, bold;
};
constexpr std::array<Other, 10> others{{{U'\u2212', 1716, 1716},
                                        {U'\u00d7', 1716, 1716},
                                        {U'\u03b1', 1350, 1407},
                                        {U'\u2264', 1716, 1716},
                                        {U'\u00b7', 651, 778},
                                        {U'\u00b2', 821, 897},
                                        {U'\u2248', 1716, 1716},
                                        {U'\u2260', 1716, 1716},
                                        {U'\u03bc', 1303, 1507},
                                        {U'\u2026', 2048, 2048}}};

// The next code point of UTF-8 text at s[i], advancing i; a malformed byte counts as one character.
char32_t next_code(std::string_view s, std::size_t& i) {
  const unsigned char c = static_cast<unsigned char>(s[i++]);
  int more = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : 0;
  // The lead byte gives its low bits and each continuation byte six more: E2 88 92 starts as 2,
  // becomes 0x88 and ends as 0x2212, the minus sign of the table.
  char32_t code = more == 3 ? (c & 0x07u) : more == 2 ? (c & 0x0fu) : more == 1 ? (c & 0x1fu) : c;
  // Stops at the end of the text or at a byte that is no continuation; that byte is left for the
  // next call, so a cut sequence does not swallow the character after it.
  for (; more > 0 && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xc0) == 0x80; --more) {
    code = (code << 6) | (static_cast<unsigned char>(s[i++]) & 0x3fu);
  }
  return code;
}

double advance(char32_t code, Weight weight) {
  if (code >= 0x20 && code < 0x7f) {
    return (weight == Weight::bold ? ascii_bold : ascii_normal)[code - 0x20];
  }
  for (const Other& o : others) {
    if (o.code == code) return weight == Weight::bold ? o.bold : o.normal;
  }
  return em_units;
}

}  // namespace

double text_width(std::string_view text, double size, Weight weight) {
  double units = 0.0;
  for (std::size_t i = 0; i < text.size();) units += advance(next_code(text, i), weight);
  return units / em_units * size;
}

std::vector<std::string> wrapped(std::string_view text, double size, double width, Weight weight) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t blank = text.find(' ', pos);
    const std::string_view word = text.substr(pos, blank == std::string_view::npos ? std::string_view::npos : blank - pos);
    pos = blank == std::string_view::npos ? text.size() : blank + 1;
    // Runs of blanks, and blanks at either end, give empty words and so leave no trace in the
    // lines.
    if (word.empty()) continue;
    const std::string longer = line.empty() ? std::string(word) : line + " " + std::string(word);
    // The joining blank counts too. At size 10, "a b" takes (1255 + 651 + 1300) / 2048 * 10 =
    // 15.65 units, so a width of 16 keeps it whole and 15 splits it. A line's first word is
    // accepted unmeasured.
    if (!line.empty() && text_width(longer, size, weight) > width) {
      lines.push_back(line);
      line = std::string(word);
    } else {
      line = longer;
    }
  }
  // Empty or all-blank text gives one empty line, so the result has at least one entry.
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

}  // namespace fieldplot

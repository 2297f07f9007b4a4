/*
 * Copies text for a diagnostic in one pass, escaping what cannot be shown as it is. Printable
 * ASCII other than the backslash passes unchanged; from 0x80 up, utf8_length decides whether a
 * whole character is copied or one byte escaped. The backslash is doubled, so that an escape
 * cannot be mistaken for the text's own characters.
 */
#include "printable.h"

#include <cstddef>

namespace cli {

namespace {

// The length of the UTF-8 character that starts `text`, 0 for a byte that starts none or for a C1
// control character (U+0080 to U+009F), which some terminals obey as an escape.
std::size_t utf8_length(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  char32_t code = 0, least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    // The bound 0xA0 rather than 0x80 shuts out the C1 controls: C2 9B decodes to 0x9B, is
    // refused, and prints as \302\233.
    length = 2, code = lead & 0x1Fu, least = 0xA0;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0Fu, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07u, least = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0u) != 0x80u) return 0;
    code = (code << 6) | (byte(i) & 0x3Fu);
  }
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  return code >= least && code <= 0x10FFFF && !surrogate ? length : 0;
}

void escape(std::string& out, unsigned char c) {
  static constexpr std::string_view named = "a\ab\bt\tn\nv\vf\fr\r";
  for (std::size_t i = 0; i < named.size(); i += 2) {
    if (static_cast<unsigned char>(named[i + 1]) == c) {
      out += '\\';
      out += named[i];
      return;
    }
  }
  // Always three octal digits, so that a digit following in the text stays apart: 0x1B gives \033.
  out += '\\';
  out += static_cast<char>('0' + (c >> 6));
  out += static_cast<char>('0' + ((c >> 3) & 7u));
  out += static_cast<char>('0' + (c & 7u));
}

}  // namespace

std::string printable(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c == '\\') {
      out += "\\\\";
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      escape(out, c);
      ++i;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else if (const std::size_t n = utf8_length(name.substr(i)); n > 0) {
      out += name.substr(i, n);
      i += n;
    } else {
      // Only one byte is given up, so a character that starts right after a broken one is still
      // found.
      escape(out, c);
      ++i;
    }
  }
  return out;
}

}  // namespace cli

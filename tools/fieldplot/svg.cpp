/*
 * Builds SVG text by appending to one string. Svg keeps a stack of open elements that sets the
 * indentation and supplies the closing tags; open and close must pair up, and finish closes
 * whatever remains, including the root element opened by the constructor. Attribute values and
 * text content go through escaped, while tag and attribute names are written as given. PathData
 * assembles the commands of a path, with coordinates formatted by num.
 */
#include "svg.h"

#include <cmath>
#include <cstdio>

namespace fieldplot {

std::string num(double v) {
  // Rounding first lets the comparison below catch small negatives: -0.001 becomes -0.0, equals
  // 0.0 and prints as "0" instead of "-0".
  const double rounded = std::round(v * 100.0) / 100.0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", rounded == 0.0 ? 0.0 : rounded);
  std::string s(buf);
  while (s.back() == '0') s.pop_back();
  // Trailing zeros stop at the point, so 12.50 gives "12.5" and 100.00 gives "100" with its own
  // zeros intact.
  if (s.back() == '.') s.pop_back();
  return s;
}

namespace {

// Length of the UTF-8 sequence that starts at s[i], or 0 when it is malformed.
std::size_t utf8_length(std::string_view s, std::size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  std::size_t n = 0;
  // 0xc0 and 0xc1 are left out because they could only begin overlong forms of ASCII characters.
  if (c >= 0xc2 && c <= 0xdf) {
    n = 2;
  } else if (c >= 0xe0 && c <= 0xef) {
    n = 3;
  } else if (c >= 0xf0 && c <= 0xf4) {
    n = 4;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80) return 0;
  }
  return n;
}

}  // namespace

std::string escaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const std::size_t n = utf8_length(text, i);
      if (n == 0) {
        out += '?';
        // Advances one byte only, so a valid character right after a bad byte is still recognised.
        ++i;
      } else {
        out += text.substr(i, n);
        i += n;
      }
      continue;
    }
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\t':
      case '\n': out += static_cast<char>(c); break;
      default: out += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
    }
    ++i;
  }
  return out;
}

Svg::Svg(int width, int height, double view_width, double view_height) {
  out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  open("svg", {{"xmlns", "http://www.w3.org/2000/svg"},
               {"width", std::to_string(width)},
               {"height", std::to_string(height)},
               {"viewBox", "0 0 " + num(view_width) + " " + num(view_height)}});
}

// Leaves the tag unfinished: the caller adds ">" or "/>".
void Svg::start_tag(std::string_view tag, const Attrs& attrs) {
  out_.append(open_.size(), ' ').append("<").append(tag);
  for (const Attr& a : attrs) out_.append(" ").append(a.name).append("=\"").append(escaped(a.value)).append("\"");
}

void Svg::open(std::string_view tag, const Attrs& attrs) {
  start_tag(tag, attrs);
  out_ += ">\n";
  open_.emplace_back(tag);
}

void Svg::close() {
  if (open_.empty()) return;
  const std::string tag = open_.back();
  // Popped before writing, so the closing tag gets the same indent as its opening tag, which
  // open() wrote before pushing.
  open_.pop_back();
  out_.append(open_.size(), ' ').append("</").append(tag).append(">\n");
}

void Svg::leaf(std::string_view tag, const Attrs& attrs) {
  start_tag(tag, attrs);
  out_ += "/>\n";
}

void Svg::text(std::string_view tag, const Attrs& attrs, std::string_view content) {
  start_tag(tag, attrs);
  out_.append(">").append(escaped(content)).append("</").append(tag).append(">\n");
}

void Svg::rich_text(const Attrs& attrs, const std::vector<std::pair<std::string, bool>>& parts, double size) {
  start_tag("text", attrs);
  out_ += ">";
  const std::string rise = num(0.4 * size);
  bool up = false;
  for (const auto& [content, raised] : parts) {
    std::string shift;
    // dy moves all following text too, so it is written only on a change. At size 10, a raised
    // part gets dy="-4" and the next plain part dy="4" to return to the baseline.
    if (raised != up) shift = std::string(" dy=\"") + (raised ? "-" : "") + rise + "\"";
    up = raised;
    out_ += "<tspan" + shift + (raised ? " font-size=\"" + num(0.75 * size) + "\"" : "") + ">" +
            escaped(content) + "</tspan>";
  }
  out_ += "</text>\n";
}

std::string Svg::finish() {
  while (!open_.empty()) close();
  return out_;
}

PathData& PathData::move(Point p) {
  // A path must start with this command, which is why only here the leading blank is conditional.
  d_ += (d_.empty() ? "M" : " M") + num(p.x) + " " + num(p.y);
  return *this;
}

PathData& PathData::line(Point p) {
  d_ += " L" + num(p.x) + " " + num(p.y);
  return *this;
}

PathData& PathData::curve(Point control, Point end) {
  d_ += " Q" + num(control.x) + " " + num(control.y) + " " + num(end.x) + " " + num(end.y);
  return *this;
}

PathData& PathData::close() {
  d_ += " Z";
  return *this;
}

}  // namespace fieldplot

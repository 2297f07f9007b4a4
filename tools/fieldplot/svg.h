// The SVG writer: a document of nested elements with escaped attributes and text, and path data.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "geometry.h"

namespace fieldplot {

// A coordinate or length as the document writes it: at most two decimals, no trailing zeros.
std::string num(double v);

// Text made safe for XML character data and attribute values.  Characters that XML does not allow
// (control characters other than tab and line end, malformed UTF-8) become '?'.
std::string escaped(std::string_view text);

struct Attr {
  std::string_view name;
  std::string value;
};
using Attrs = std::vector<Attr>;

class Svg {
 public:
  // A picture `width` by `height` pixels that shows the user space 0..view_width by 0..view_height.
  Svg(int width, int height, double view_width, double view_height);

  void open(std::string_view tag, const Attrs& attrs = {});
  void close();
  void leaf(std::string_view tag, const Attrs& attrs);
  void text(std::string_view tag, const Attrs& attrs, std::string_view content);
  // Text of font size `size` with superscripts: each part is (text, raised); raised parts are set smaller
  // and higher.
  void rich_text(const Attrs& attrs, const std::vector<std::pair<std::string, bool>>& parts, double size);

  // The whole document; closes what is still open.
  std::string finish();

 private:
  void start_tag(std::string_view tag, const Attrs& attrs);
  std::string out_;
  std::vector<std::string> open_;
};

// Path data built from moves, lines and quadratic curves.
class PathData {
 public:
  PathData& move(Point p);
  PathData& line(Point p);
  PathData& curve(Point control, Point end);
  PathData& close();
  bool empty() const { return d_.empty(); }
  const std::string& str() const { return d_; }

 private:
  std::string d_;
};

}  // namespace fieldplot

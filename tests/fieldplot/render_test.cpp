// The pictures of the hand-made reports, and their renderings by a real SVG renderer.
#include "picture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <regex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files.h"
#include "geometry.h"
#include "picture_check.h"
#include "png_image.h"
#include "report.h"
#include "sample_reports.h"
#include "text.h"

namespace {

using namespace fieldplot_test;

using fc_test::read_file;
using fieldplot::Point;

// The PNG that the renderer makes of an SVG document; empty when the renderer fails.
std::string rendered(const std::string& svg) {
  static int serial = 0;
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  const std::string stem = "fieldplot-render-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
  const std::filesystem::path in = dir / (stem + ".svg"), out = dir / (stem + ".png");
  std::ofstream(in, std::ios::binary) << svg;
  const std::string command = "'" FIELDPLOT_RSVG "' '" + in.string() + "' -o '" + out.string() + "'";
  const int status = std::system(command.c_str());
  std::string png = status == 0 ? read_file(out) : std::string();
  std::filesystem::remove(in);
  std::filesystem::remove(out);
  return png;
}

std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size())) ++n;
  return n;
}

TEST(FieldplotPng, InflatesHandMadeBlocks) {
  // "a" under the fixed code: the header bits 1 and 01, the literal 0x61 as the 8-bit code 0x91, the
  // end of block as seven zero bits, all packed from the low bit up: 4b 04 00.
  const std::vector<std::uint8_t> a = inflate(std::string_view("\x4b\x04\x00", 3));
  EXPECT_EQ(std::string(a.begin(), a.end()), "a");
  // A stored block: final, type 00, then LEN = 3 and its complement, then the bytes as they are.
  const std::vector<std::uint8_t> abc = inflate(std::string_view("\x01\x03\x00\xfc\xff" "abc", 8));
  EXPECT_EQ(std::string(abc.begin(), abc.end()), "abc");
  EXPECT_THROW(inflate(std::string_view("\x01\x03\x00\xfc\xfe" "abc", 8)), std::runtime_error);
}

TEST(FieldplotPng, ReadsThePixelsTheRendererDrew) {
  const std::string png = rendered(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\">"
      "<rect width=\"20\" height=\"20\" fill=\"#ff0000\"/><rect x=\"20\" width=\"20\" height=\"20\" fill=\"#0000ff\"/>"
      "</svg>");
  ASSERT_FALSE(png.empty()) << "rsvg-convert failed; scripts/setup.sh installs it";
  const Image image = read_png(png);
  ASSERT_EQ(image.width, 40);
  ASSERT_EQ(image.height, 20);
  EXPECT_EQ(image.at(5, 10), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(image.at(35, 3), (Rgba{0, 0, 255, 255}));
}

fieldplot::Report report_of(const Records& records) { return *fieldplot::read_report(file_mode(records)); }

// lintri's sample with its free node's potential beyond F10.5.
Records lintri_unknown_potential() {
  Records r = lintri_report;
  const std::size_t node1 = r.size() - 3;
  r[node1] = "   1     0.00000   0.00000   **********";
  return r;
}

// lintri's sample with no potential that fits its field.
Records lintri_no_potential() {
  Records r = lintri_report;
  for (std::size_t k = r.size() - 3; k < r.size(); ++k) r[k] = r[k].substr(0, 29) + "**********";
  return r;
}

TEST(FieldplotPicture, EveryReportRendersAtItsSize) {
  struct Case {
    std::string text;
    const char* checks;
  };
  const Case cases[] = {
      {file_mode(lintri_report), "lintri"},
      {terminal_mode(lintri_report), "lintri in terminal mode"},
      {file_mode(lintri_unknown_potential()), "lintri with a potential printed as asterisks"},
      {file_mode(lintri_no_potential()), "lintri with every potential printed as asterisks"},
      {file_mode(hiorder_report), "hiorder: 6-node triangle and 8-node quadrilateral"},
      {file_mode(satmag_report), "satmag with its Newton panel"},
      {file_mode(lin1d_records()), "lin1d"},
      {file_mode(stripq_records), "stripq"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.checks);
    const fieldplot::Report report = *fieldplot::read_report(c.text);
    int full_height = 0;
    for (int width : {800, 333}) {
      fieldplot::Options options;
      options.width = width;
      const std::string svg = *fieldplot::draw(report, options);
      const std::string png = rendered(svg);
      ASSERT_FALSE(png.empty()) << "rsvg-convert failed; scripts/setup.sh installs it";
      const PictureCheck check = check_picture(svg, png, width);
      EXPECT_EQ(check.problem, "");
      // The layout is one: a narrower picture is the same picture scaled.
      if (width == 800) full_height = check.height;
      if (width == 333) {
        EXPECT_NEAR(check.height, full_height * 333.0 / 800.0, 1.0);
      }
    }
  }
}

// The x coordinates of the points of each equipotential path of a picture.
std::vector<std::vector<double>> equipotential_xs(const std::string& svg) {
  std::vector<std::vector<double>> lines;
  const std::string lead = "class=\"equipotential\" d=\"";
  for (std::size_t p = svg.find(lead); p != std::string::npos; p = svg.find(lead, p + 1)) {
    const std::size_t begin = p + lead.size();
    std::istringstream d(svg.substr(begin, svg.find('"', begin) - begin));
    std::vector<double> xs;
    std::string command;
    double x = 0, y = 0;
    while (d >> command) {
      x = std::stod(command.substr(1));
      d >> y;
      xs.push_back(x);
    }
    lines.push_back(xs);
  }
  return lines;
}

TEST(FieldplotPicture, LinearFieldGivesStraightEvenlySpacedLines) {
  // The hiorder sample carries u = x at every node, across a triangle and a quadrilateral: three levels
  // between 0 and 4 are u = 1, 2, 3, three vertical lines one unit of x apart.
  fieldplot::Options options;
  options.contours = 3;
  const std::vector<std::vector<double>> lines = equipotential_xs(*fieldplot::draw(report_of(hiorder_report), options));
  ASSERT_EQ(lines.size(), 3u);
  std::vector<double> at;
  for (const std::vector<double>& xs : lines) {
    ASSERT_FALSE(xs.empty());
    for (double x : xs) EXPECT_NEAR(x, xs.front(), 0.011) << "a straight vertical line";
    at.push_back(xs.front());
  }
  EXPECT_GT(at[1] - at[0], 50.0);
  EXPECT_NEAR(at[2] - at[1], at[1] - at[0], 0.02);
}

TEST(FieldplotPicture, OverlappingElementsAreCutNoFinerThanTheMeshBoxHolds) {
  // The sample's quadrilateral given 160 times over: cut as finely as alone, its copies would take 160
  // times 128 pieces of colour and 160 times 70688 of the lines.  They are cut more coarsely, to at most
  // 20000 pieces of colour (each with its gradient; the colour bar has one more), and the three lines
  // of the linear field u = x stay straight where the sample alone draws them.
  Records elements(hiorder_elements.begin(), hiorder_elements.end() - 1);
  for (int k = 2; k <= 161; ++k) {
    char row[64];
    std::snprintf(row, sizeof row, "%4d     8   1.50000   7  8  9 10  4 11 12 13", k);
    elements.push_back(row);
  }
  fieldplot::Options options;
  options.contours = 3;
  const std::string svg =
      *fieldplot::draw(report_of(joined({hiorder_nodes, elements, hiorder_fixed, hiorder_solution})), options);
  EXPECT_LE(occurrences(svg, "<linearGradient"), 20001u);
  EXPECT_GE(occurrences(svg, "<linearGradient"), 161u) << "every copy is still coloured";
  const std::vector<std::vector<double>> lines = equipotential_xs(svg);
  ASSERT_EQ(lines.size(), 3u);
  const std::vector<std::vector<double>> alone = equipotential_xs(*fieldplot::draw(report_of(hiorder_report), options));
  ASSERT_EQ(alone.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    ASSERT_FALSE(lines[k].empty());
    for (double x : lines[k]) EXPECT_NEAR(x, alone[k].front(), 0.011) << "level " << k + 1;
  }
}

TEST(FieldplotPicture, OptionsAndWhatTheLegendTells) {
  const fieldplot::Report hiorder = report_of(hiorder_report);
  fieldplot::Options options;
  const std::string with_mesh = *fieldplot::draw(hiorder, options);
  // Nodes other than vertices: 2, 3 and 5 of the triangle, the four mid-side nodes of the quadrilateral.
  EXPECT_EQ(occurrences(with_mesh, "class=\"node\""), 7u);
  EXPECT_EQ(occurrences(with_mesh, "class=\"mesh\""), 1u);
  EXPECT_EQ(occurrences(with_mesh, "class=\"prescribed\""), 2u);
  EXPECT_EQ(occurrences(with_mesh, "class=\"equipotential\""), 10u);
  options.mesh = false;
  options.contours = 0;
  const std::string bare = *fieldplot::draw(hiorder, options);
  EXPECT_EQ(occurrences(bare, "class=\"node\""), 0u);
  EXPECT_EQ(occurrences(bare, "class=\"mesh\""), 0u);
  EXPECT_EQ(occurrences(bare, "class=\"prescribed\""), 2u);
  EXPECT_EQ(occurrences(bare, "class=\"equipotential\""), 0u);

  const std::string unknown = *fieldplot::draw(report_of(lintri_unknown_potential()), fieldplot::Options{});
  EXPECT_NE(unknown.find("potential printed as asterisks"), std::string::npos);
  const std::string none = *fieldplot::draw(report_of(lintri_no_potential()), fieldplot::Options{});
  EXPECT_NE(none.find("none printed"), std::string::npos);
  EXPECT_EQ(occurrences(none, "class=\"equipotential\""), 0u);
  const std::string reported =
      *fieldplot::draw(report_of(joined({lintri_nodes, lintri_elements, lintri_fixed,
                                        error_report(" Error  in  routine MESHIN, error number     3"), lintri_solution})),
                      fieldplot::Options{});
  EXPECT_NE(reported.find("The run reported errors: MESHIN 3"), std::string::npos);
  const std::string stripq = *fieldplot::draw(report_of(stripq_records), fieldplot::Options{});
  EXPECT_NE(stripq.find("Total charge of the half strip: 3.327960"), std::string::npos);
}

// The fill of each path of a class, in the order drawn.
std::vector<std::string> fills_of(const std::string& svg, const std::string& role) {
  std::vector<std::string> fills;
  const std::regex path("<path class=\"" + role + "\" d=\"[^\"]*\" fill=\"([^\"]*)\"");
  for (auto m = std::sregex_iterator(svg.begin(), svg.end(), path); m != std::sregex_iterator(); ++m) {
    fills.push_back((*m)[1]);
  }
  return fills;
}

TEST(FieldplotPicture, SatmagIronAndFluxDensity) {
  // satmag's sample with A = 0.0005 at node 2: element 1 (iron) on (0,0), (1,0), (1,1) has
  // B = (A3 - A2, -(A2 - A1)) = (-0.00062, -0.00006), |B| = 0.000623; element 2 (air) on (0,0), (1,1),
  // (0,1) has B = (A4 - A1, -(A3 - A4)) = (-0.00044, 0.00012), |B| = 0.000456.  The colours run from the
  // least |B| to the greatest, so element 1 takes the top of the colour map and element 2 the bottom.
  Records r = satmag_report;
  for (std::string& line : r) {
    if (line == "   2     1.00000   0.00000      0.00000") line = "   2     1.00000   0.00000      0.00050";
  }
  const fieldplot::Report report = report_of(r);
  fieldplot::Options options;
  const std::string potential = *fieldplot::draw(report, options);
  EXPECT_EQ(occurrences(potential, "class=\"iron\""), 1u);
  // The border of the one iron element is its three sides.
  const std::size_t border = potential.find("class=\"iron-border\" d=\"");
  ASSERT_NE(border, std::string::npos);
  EXPECT_EQ(occurrences(potential.substr(border, potential.find('"', border + 24) - border), "M"), 3u);
  EXPECT_NE(potential.find("iron (material other than 0), hatched and outlined"), std::string::npos);
  EXPECT_TRUE(fills_of(potential, "flux").empty());
  EXPECT_NE(potential.find(">vector potential A<"), std::string::npos);

  options.field = fieldplot::Shown::flux_density;
  const std::string flux = *fieldplot::draw(report, options);
  EXPECT_EQ(fills_of(flux, "flux"), (std::vector<std::string>{"#fde725", "#440154"}));
  EXPECT_NE(flux.find(">flux density |B|<"), std::string::npos);
  EXPECT_NE(flux.find("satmag: flux density and flux lines"), std::string::npos);
  // Over the flux density the iron is outlined, not hatched: the colours stay as they are.
  EXPECT_EQ(occurrences(flux, "class=\"iron\""), 0u);
  EXPECT_EQ(occurrences(flux, "class=\"iron-border\""), 1u);
  EXPECT_NE(flux.find("iron (material other than 0), outlined"), std::string::npos);

  // lintri has no materials: nothing is hatched.
  EXPECT_EQ(occurrences(*fieldplot::draw(report_of(lintri_report), fieldplot::Options{}), "class=\"iron\""), 0u);
}

TEST(FieldplotPicture, NothingToDraw) {
  // A 4-node element is of no kind the programs compute, and a node without coordinates has no place.
  Records four = hiorder_report;
  four[hiorder_nodes.size() + 6] = "   1     4   0.00000   1  2  3  4";
  four.erase(four.begin() + static_cast<std::ptrdiff_t>(hiorder_nodes.size() + 7));
  for (const Records& r : {four, lintri_asterisk_report}) {
    const fieldplot::Refusable<std::string> svg = fieldplot::draw(report_of(r), fieldplot::Options{});
    ASSERT_TRUE(svg.refusal()) << "drawn";
    EXPECT_EQ(svg.refusal()->line(), 0);
    EXPECT_NE(std::string(svg.refusal()->what()).find("can be drawn"), std::string::npos) << svg.refusal()->what();
  }
}

// lintri's report of a rectangle w by h at (x0, y0), cut into nx by ny cells of two triangles each, the
// potential rising along the diagonal, and `errors` error reports from the run.
Records rectangle_report(double x0, double y0, double w, double h, int nx, int ny, int errors = 0) {
  char line[96];
  Records r{" ", "", "        Input node list", "   n        x           y", " "};
  std::vector<std::pair<double, double>> nodes;
  for (int j = 0; j <= ny; ++j) {
    for (int i = 0; i <= nx; ++i) nodes.push_back({x0 + w * i / nx, y0 + h * j / ny});
  }
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    std::snprintf(line, sizeof line, " %3zu  %10.5f  %10.5f", n + 1, nodes[n].first, nodes[n].second);
    r.push_back(line);
  }
  r.insert(r.end(), lintri_element_heading.begin(), lintri_element_heading.end());
  for (int j = 0; j < ny; ++j) {
    for (int i = 0; i < nx; ++i) {
      const int a = j * (nx + 1) + i + 1, b = a + 1, c = a + nx + 1, d = c + 1;
      for (const std::array<int, 3>& t : {std::array<int, 3>{a, b, d}, std::array<int, 3>{a, d, c}}) {
        std::snprintf(line, sizeof line, " %3d%6d%6d    1.0000    ", t[0], t[1], t[2]);
        r.push_back(line);
      }
    }
  }
  r.insert(r.end(), {" ", "", "     Input fixed potentials", "      node            value", " ",
                     "        1            0.00000"});
  for (int k = 0; k < errors; ++k) {
    std::snprintf(line, sizeof line, " Error  in  routine CHLSKY, error number %5d", 100 + k);
    r.insert(r.end(), {" ", line});
  }
  r.insert(r.end(), {" ", "", "            Final solution", "   i        x         y       potential", ""});
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    const double u = (nodes[n].first - x0) / w + (nodes[n].second - y0) / h;
    std::snprintf(line, sizeof line, " %3zu  %10.5f%10.5f   %10.5f", n + 1, nodes[n].first, nodes[n].second, u);
    r.push_back(line);
  }
  return r;
}

// The box a text of the picture covers, from the advance widths of its font and the font's ascent
// (0.93 em) and descent (0.24 em), turned with the text when it is rotated.
struct TextBox {
  std::string content;
  double left, top, right, bottom;
};

std::string unescaped(std::string s) {
  for (const auto& [entity, c] : std::vector<std::pair<std::string, std::string>>{
           {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}}) {
    for (std::size_t p = s.find(entity); p != std::string::npos; p = s.find(entity, p + 1)) s.replace(p, entity.size(), c);
  }
  return s;
}

std::vector<TextBox> text_boxes(const std::string& svg) {
  std::vector<TextBox> boxes;
  const std::regex element("<text([^>]*)>(.*?)</text>");
  const std::regex attribute("([a-z-]+)=\"([^\"]*)\"");
  const std::regex tag("<[^>]*>");
  for (auto m = std::sregex_iterator(svg.begin(), svg.end(), element); m != std::sregex_iterator(); ++m) {
    std::map<std::string, std::string> a;
    const std::string attributes = (*m)[1];
    for (auto k = std::sregex_iterator(attributes.begin(), attributes.end(), attribute); k != std::sregex_iterator(); ++k) {
      a[(*k)[1]] = (*k)[2];
    }
    const std::string content = unescaped(std::regex_replace(std::string((*m)[2]), tag, ""));
    const double x = std::stod(a["x"]), y = std::stod(a["y"]), size = std::stod(a["font-size"]);
    const double width = fieldplot::text_width(
        content, size, a["font-weight"] == "bold" ? fieldplot::Weight::bold : fieldplot::Weight::normal);
    const double shift = a["text-anchor"] == "middle" ? width / 2.0 : a["text-anchor"] == "end" ? width : 0.0;
    if (a.count("transform")) {
      // rotate(-90 x y): the text runs upwards from its anchor.
      boxes.push_back({content, x - 0.93 * size, y - (width - shift), x + 0.24 * size, y + shift});
    } else {
      boxes.push_back({content, x - shift, y - 0.93 * size, x - shift + width, y + 0.24 * size});
    }
  }
  return boxes;
}

// The share of the pixels drawn outside the canvas when the picture is rendered with `pad` units of
// room on every side.
double drawn_outside(const std::string& svg, double pad) {
  const std::regex box("width=\"(\\d+)\" height=\"(\\d+)\" viewBox=\"0 0 ([0-9.]+) ([0-9.]+)\"");
  std::smatch m;
  if (!std::regex_search(svg, m, box)) return 1.0;
  const double w = std::stod(m[3]), h = std::stod(m[4]);
  const int pw = static_cast<int>(w + 2 * pad), ph = static_cast<int>(std::ceil(h + 2 * pad));
  const std::string padded = std::string(svg).replace(
      static_cast<std::size_t>(m.position(0)), static_cast<std::size_t>(m.length(0)),
      "width=\"" + std::to_string(pw) + "\" height=\"" + std::to_string(ph) + "\" viewBox=\"" + std::to_string(-pad) +
          " " + std::to_string(-pad) + " " + std::to_string(pw) + " " + std::to_string(ph) + "\"");
  const std::string png = rendered(padded);
  if (png.empty()) return 1.0;
  const Image image = read_png(png);
  std::size_t outside = 0, all = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const bool in = x >= pad - 1 && x <= pad + w && y >= pad - 1 && y <= pad + h;
      if (in) continue;
      ++all;
      outside += image.at(x, y)[3] != 0 ? 1 : 0;
    }
  }
  return static_cast<double>(outside) / static_cast<double>(all);
}

TEST(FieldplotLayout, TextsStayInsideAndApart) {
  struct Case {
    Records report;
    fieldplot::Shown field;
    const char* checks;
  };
  const Case cases[] = {
      {rectangle_report(0, 0, 1, 10, 1, 10), fieldplot::Shown::potential, "a mesh 10:1 tall"},
      {rectangle_report(0, 0, 10, 1, 10, 1), fieldplot::Shown::potential, "a mesh 10:1 wide"},
      {rectangle_report(0, 0, 0.0004, 0.0003, 4, 3), fieldplot::Shown::potential, "tiny coordinates"},
      {rectangle_report(-999, 1000, 10998, 8999, 3, 3), fieldplot::Shown::potential, "huge coordinates"},
      {rectangle_report(9000, 0, 999.9, 99.99, 10, 1, 40), fieldplot::Shown::potential,
       "wide, huge x, and a long list of error reports"},
      {rectangle_report(0.5, 1000, 0.0004, 8000, 1, 10, 12), fieldplot::Shown::potential,
       "tall, narrow and error reports"},
      {satmag_report, fieldplot::Shown::potential, "satmag with iron"},
      {satmag_report, fieldplot::Shown::flux_density, "satmag's flux density"},
      {joined({lin1d_records(), error_report(" Error  in  routine VAPX  , error number     1"),
               error_report(" Error  in  routine VAPX  , error number     1")}),
       fieldplot::Shown::potential, "lin1d with error reports"},
      {stripq_records, fieldplot::Shown::potential, "stripq"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.checks);
    fieldplot::Options options;
    options.field = c.field;
    const std::string svg = *fieldplot::draw(report_of(c.report), options);
    const std::regex height("viewBox=\"0 0 800 ([0-9.]+)\"");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(svg, m, height));
    const double canvas = std::stod(m[1]);
    const std::vector<TextBox> boxes = text_boxes(svg);
    ASSERT_GT(boxes.size(), 10u);
    for (const TextBox& b : boxes) {
      EXPECT_TRUE(b.left >= 0 && b.right <= 800 && b.top >= 0 && b.bottom <= canvas)
          << "'" << b.content << "' covers " << b.left << ".." << b.right << " by " << b.top << ".." << b.bottom
          << " of 800 by " << canvas;
    }
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      for (std::size_t k = i + 1; k < boxes.size(); ++k) {
        const TextBox &a = boxes[i], &b = boxes[k];
        const bool overlap = a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
        EXPECT_FALSE(overlap) << "'" << a.content << "' and '" << b.content << "'";
      }
    }
    EXPECT_EQ(drawn_outside(svg, 60.0), 0.0) << "the renderer drew beyond the canvas";
  }
}

// hiorder's report of the unit square as two fifteen-node triangles carrying u = x^2 + y^2, which they
// hold exactly: the nodes on the grid of spacing 1/4, node 5j + i + 1 at (i/4, j/4), every value a
// multiple of 1/16 and so printed exactly.  The square's corners (0, 0) and (1, 1) are the first two
// prescribed nodes; the other boundary nodes follow.
Records fifteen_node_quadratic() {
  char line[96];
  Records r{" ", "", "        Input node list", "", "  Node      x           y", " "};
  for (int n = 0; n < 25; ++n) {
    std::snprintf(line, sizeof line, " %3d  %10.5f  %10.5f", n + 1, (n % 5) / 4.0, (n / 5) / 4.0);
    r.push_back(line);
  }
  r.insert(r.end(), {" ", "", "         Input element list", "", "  No   Nodes  Source  Element node numbers", " "});
  // Triangle coordinates (a, b, c), a + b + c = 4: row 4 - a, position c, at (a V1 + b V2 + c V3) / 4.
  const int vertices[2][3][2] = {{{0, 0}, {4, 0}, {4, 4}}, {{0, 0}, {4, 4}, {0, 4}}};
  for (int e = 0; e < 2; ++e) {
    std::string nodes;
    for (int row = 0; row <= 4; ++row) {
      for (int c = 0; c <= row; ++c) {
        const int a = 4 - row, b = row - c;
        const int i = (a * vertices[e][0][0] + b * vertices[e][1][0] + c * vertices[e][2][0]) / 4;
        const int j = (a * vertices[e][0][1] + b * vertices[e][1][1] + c * vertices[e][2][1]) / 4;
        std::snprintf(line, sizeof line, "%3d", 5 * j + i + 1);
        nodes += line;
      }
    }
    std::snprintf(line, sizeof line, " %3d  %4d%10.5f ", e + 1, 15, -4.0);
    r.push_back(line + nodes);
  }
  r.insert(r.end(), {" ", "", "    Input fixed potentials", "", "      Node            Value", " "});
  auto u = [](int n) { return ((n % 5) * (n % 5) + (n / 5) * (n / 5)) / 16.0; };
  std::vector<int> fixed{0, 24};
  for (int n = 1; n < 24; ++n) {
    if (n % 5 == 0 || n % 5 == 4 || n / 5 == 0 || n / 5 == 4) fixed.push_back(n);
  }
  for (int n : fixed) {
    std::snprintf(line, sizeof line, "      %3d         %10.5f", n + 1, u(n));
    r.push_back(line);
  }
  r.insert(r.end(), {" ", "", "", "            Final solution", "", "   i        x         y       Potential", ""});
  for (int n = 0; n < 25; ++n) {
    std::snprintf(line, sizeof line, " %3d  %10.5f%10.5f   %10.5f", n + 1, (n % 5) / 4.0, (n / 5) / 4.0, u(n));
    r.push_back(line);
  }
  return r;
}

// The points of each path of a class, in the picture's units, path by path.
std::vector<std::vector<Point>> path_points(const std::string& svg, const std::string& role) {
  std::vector<std::vector<Point>> paths;
  const std::string lead = "class=\"" + role + "\" d=\"";
  for (std::size_t p = svg.find(lead); p != std::string::npos; p = svg.find(lead, p + 1)) {
    const std::size_t begin = p + lead.size();
    std::istringstream d(svg.substr(begin, svg.find('"', begin) - begin));
    std::vector<Point> points;
    std::string command;
    double y = 0;
    while (d >> command >> y) points.push_back({std::stod(command.substr(1)), y});
    paths.push_back(points);
  }
  return paths;
}

// The centres of the prescribed nodes' marks, in the order of the fixed potential list.
std::vector<Point> prescribed_marks(const std::string& svg) {
  std::vector<Point> marks;
  const std::regex mark("class=\"prescribed\" x=\"([-0-9.]+)\" y=\"([-0-9.]+)\"");
  for (auto m = std::sregex_iterator(svg.begin(), svg.end(), mark); m != std::sregex_iterator(); ++m) {
    marks.push_back({std::stod((*m)[1]) + 3.5, std::stod((*m)[2]) + 3.5});
  }
  return marks;
}

TEST(FieldplotPicture, HighOrderLinesFollowTheExactCurve) {
  // The ten levels 2k/11 of x^2 + y^2 are quarter circles of radius sqrt(2k/11) about (0, 0).  Drawn
  // on the node lattice alone, the lines are chords between the lattice lines, two to four hundredths
  // off the circle; drawn by the elements' own polynomial, points and chords alike stay within a
  // thousandth of the side.
  const std::string svg = *fieldplot::draw(report_of(fifteen_node_quadratic()), fieldplot::Options{});
  const std::vector<Point> marks = prescribed_marks(svg);
  ASSERT_GE(marks.size(), 2u);
  const Point origin = marks[0], corner = marks[1];  // (0, 0) and (1, 1)
  const std::vector<std::vector<Point>> lines = path_points(svg, "equipotential");
  ASSERT_EQ(lines.size(), 10u);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const double level = 2.0 * static_cast<double>(k + 1) / 11.0;
    SCOPED_TRACE(::testing::Message() << "level " << level);
    ASSERT_GE(lines[k].size(), 2u);
    // The points of the line and the middles of its pieces, where a chord strays furthest.
    double worst = 0.0;
    auto off = [&](Point p) {
      const double x = (p.x - origin.x) / (corner.x - origin.x), y = (p.y - origin.y) / (corner.y - origin.y);
      worst = std::max(worst, std::abs(std::hypot(x, y) - std::sqrt(level)));
    };
    for (std::size_t i = 0; i < lines[k].size(); ++i) {
      off(lines[k][i]);
      if (i > 0) off({(lines[k][i - 1].x + lines[k][i].x) / 2.0, (lines[k][i - 1].y + lines[k][i].y) / 2.0});
    }
    EXPECT_LT(worst, 1e-3);
  }
}

TEST(FieldplotPicture, NodesOffTheirRegularPlacesAreNamed) {
  // The six-node triangle's node 2 belongs halfway between (0, 0) and (2, 0); given at (1, -0.3), as a
  // mesher puts it on a curved side, it is one node off its place, which the program does not use.
  Records r = hiorder_report;
  for (std::string& line : r) {
    if (line == "   2     1.00000     0.00000") line = "   2     1.00000    -0.30000";
    if (line == "   2     1.00000   0.00000      1.00000") line = "   2     1.00000  -0.30000      1.00000";
  }
  const std::string moved = *fieldplot::draw(report_of(r), fieldplot::Options{});
  EXPECT_NE(moved.find(">1 node other than vertices lies off the regular places of its triangle"), std::string::npos);
  EXPECT_EQ(occurrences(*fieldplot::draw(report_of(hiorder_report), fieldplot::Options{}), "off-lattice"), 0u);
  EXPECT_EQ(occurrences(*fieldplot::draw(report_of(fifteen_node_quadratic()), fieldplot::Options{}), "off-lattice"), 0u);
}

TEST(FieldplotPicture, FluxDensityRangeAndSourceRegions) {
  // satmag's sample with A = 0.0005 at node 2 (see above): |B| is 0.000622896 in element 1 and
  // 0.000456070 in element 2, so the flux density picture states |B| from 0.00045607 to 0.000622896.
  Records r = satmag_report;
  for (std::string& line : r) {
    if (line == "   2     1.00000   0.00000      0.00000") line = "   2     1.00000   0.00000      0.00050";
  }
  fieldplot::Options options;
  options.field = fieldplot::Shown::flux_density;
  const std::string flux = *fieldplot::draw(report_of(r), options);
  const std::regex range("\\|B\\| ([0-9.e-]+) to ([0-9.e-]+)<");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(flux, m, range));
  EXPECT_NEAR(std::stod(m[1]), std::hypot(0.00044, 0.00012), 1e-9);
  EXPECT_NEAR(std::stod(m[2]), std::hypot(0.00062, 0.00006), 1e-9);
  EXPECT_EQ(flux.find("vector potential A 0"), std::string::npos);
  // The two elements carry the sources 0.01 and -0.01: two regions, each outlined by its three sides
  // and labelled with its density.
  for (const std::string& picture : {flux, *fieldplot::draw(report_of(r), fieldplot::Options{})}) {
    const std::vector<std::vector<Point>> border = path_points(picture, "source-border");
    ASSERT_EQ(border.size(), 1u);
    EXPECT_EQ(border[0].size(), 12u) << "six sides of two points each";
    EXPECT_EQ(occurrences(picture, ">source 0.01<"), 1u);
    EXPECT_EQ(occurrences(picture, ">source \u22120.01<"), 1u);
  }
  // lintri's sources are charge densities over the whole region, not marked.
  EXPECT_EQ(occurrences(*fieldplot::draw(report_of(lintri_report), fieldplot::Options{}), "source-border"), 0u);
}

TEST(FieldplotPicture, ResultsNotToBeTrustedAreMarked) {
  Records converged = satmag_report;
  converged[satmag_nodes.size() + satmag_elements.size() + satmag_fixed.size() + 5] =
      "   2     0.000   0.944   1.11E-09   4.44E-04   1.00E-05";
  const Records pivot = joined({lintri_nodes, lintri_elements, lintri_fixed,
                                error_report(" Error  in  routine CHLSKY, error number     3"), lintri_solution});
  const Records two_pivots = joined({lin1d_records(), error_report(" Error  in  routine CHLSKY, error number     2"),
                                     error_report(" Error  in  routine CHLSKY, error number    17")});
  struct Case {
    Records report;
    std::string says;  // empty: no mark
    const char* checks;
    std::string doubt = "";  // what the program said on standard error, saved with the report
  };
  const Case cases[] = {
      {satmag_report, "Not converged: the Newton iteration ended after 2 steps with convgc 2.50E-01, above the tolerance",
       "the last step's convgc above the tolerance"},
      {converged, "", "the last step meets the tolerance exactly"},
      {pivot, "stepped over a non-positive pivot, at node 3 (CHLSKY)", "CHLSKY's report in lintri's report"},
      {two_pivots, "non-positive pivots, at nodes 2, 17 (CHLSKY)", "two of them in lin1d's"},
      {lintri_report, "", "a clean run"},
      {lintri_report, "Not to be trusted: the pivot of node 3 lost all its significant digits",
       "the program's own line, saved with the report", "the pivot of node 3 lost all its significant digits"},
      {joined({lintri_nodes, lintri_elements, lintri_fixed,
               error_report(" Error  in  routine MESHIN, error number     3"), lintri_solution}),
       "", "another routine's report is listed, not marked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.checks);
    fieldplot::Report report = report_of(c.report);
    report.doubt = c.doubt;
    const std::string svg = *fieldplot::draw(report, fieldplot::Options{});
    const std::size_t marked = occurrences(svg, "class=\"untrusted\"");
    if (c.says.empty()) {
      EXPECT_EQ(marked, 0u);
      EXPECT_EQ(occurrences(svg, "untrusted-frame"), 0u);
    } else {
      EXPECT_GE(marked, 1u);
      EXPECT_EQ(occurrences(svg, "untrusted-frame"), 1u);
      std::string shown;
      const std::regex line("class=\"untrusted\"[^>]*>([^<]*)<");
      for (auto m = std::sregex_iterator(svg.begin(), svg.end(), line); m != std::sregex_iterator(); ++m) {
        shown += std::string((*m)[1]) + " ";
      }
      EXPECT_NE(shown.find(c.says), std::string::npos) << shown;
    }
  }
  EXPECT_EQ(occurrences(*fieldplot::draw(report_of(satmag_report), fieldplot::Options{}), "not-converged"), 1u);
}

}  // namespace

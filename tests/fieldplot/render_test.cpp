// The pictures of the hand-made reports, and their renderings by a real SVG renderer.
#include "picture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files.h"
#include "picture_check.h"
#include "png_image.h"
#include "report.h"
#include "sample_reports.h"

namespace {

using namespace fieldplot_test;

using fc_test::read_file;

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

fieldplot::Report report_of(const Records& records) { return fieldplot::read_report(file_mode(records)); }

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
    const fieldplot::Report report = fieldplot::read_report(c.text);
    int full_height = 0;
    for (int width : {800, 333}) {
      fieldplot::Options options;
      options.width = width;
      const std::string svg = fieldplot::draw(report, options);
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
  const std::vector<std::vector<double>> lines = equipotential_xs(fieldplot::draw(report_of(hiorder_report), options));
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

TEST(FieldplotPicture, OptionsAndWhatTheLegendTells) {
  const fieldplot::Report hiorder = report_of(hiorder_report);
  fieldplot::Options options;
  const std::string with_mesh = fieldplot::draw(hiorder, options);
  // Nodes other than vertices: 2, 3 and 5 of the triangle, the four mid-side nodes of the quadrilateral.
  EXPECT_EQ(occurrences(with_mesh, "class=\"node\""), 7u);
  EXPECT_EQ(occurrences(with_mesh, "class=\"mesh\""), 1u);
  EXPECT_EQ(occurrences(with_mesh, "class=\"prescribed\""), 2u);
  EXPECT_EQ(occurrences(with_mesh, "class=\"equipotential\""), 10u);
  options.mesh = false;
  options.contours = 0;
  const std::string bare = fieldplot::draw(hiorder, options);
  EXPECT_EQ(occurrences(bare, "class=\"node\""), 0u);
  EXPECT_EQ(occurrences(bare, "class=\"mesh\""), 0u);
  EXPECT_EQ(occurrences(bare, "class=\"prescribed\""), 2u);
  EXPECT_EQ(occurrences(bare, "class=\"equipotential\""), 0u);

  const std::string unknown = fieldplot::draw(report_of(lintri_unknown_potential()), fieldplot::Options{});
  EXPECT_NE(unknown.find("potential printed as asterisks"), std::string::npos);
  const std::string none = fieldplot::draw(report_of(lintri_no_potential()), fieldplot::Options{});
  EXPECT_NE(none.find("none printed"), std::string::npos);
  EXPECT_EQ(occurrences(none, "class=\"equipotential\""), 0u);
  const std::string reported =
      fieldplot::draw(report_of(joined({lintri_nodes, lintri_elements, lintri_fixed,
                                        error_report(" Error  in  routine MESHIN, error number     3"), lintri_solution})),
                      fieldplot::Options{});
  EXPECT_NE(reported.find("The run reported errors: MESHIN 3"), std::string::npos);
  const std::string stripq = fieldplot::draw(report_of(stripq_records), fieldplot::Options{});
  EXPECT_NE(stripq.find("Total charge of the half strip: 3.327960"), std::string::npos);
}

TEST(FieldplotPicture, NothingToDraw) {
  // A 4-node element is of no kind the programs compute, and a node without coordinates has no place.
  Records four = hiorder_report;
  four[hiorder_nodes.size() + 6] = "   1     4   0.00000   1  2  3  4";
  four.erase(four.begin() + static_cast<std::ptrdiff_t>(hiorder_nodes.size() + 7));
  EXPECT_THROW(fieldplot::draw(report_of(four), fieldplot::Options{}), fieldplot::ReportError);
  EXPECT_THROW(fieldplot::draw(report_of(lintri_asterisk_report), fieldplot::Options{}), fieldplot::ReportError);
}

}  // namespace

// The reader on the real reports: every program that is built runs on each of its examples, and what
// the reader finds is held against the example's input and against facts of the solutions.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "geometry.h"
#include "picture.h"
#include "report.h"
#include "report_text.h"
#include "xml_check.h"

namespace {

namespace fs = std::filesystem;
using fieldplot::Program;
using fieldplot::Report;

// The examples of a program, by name.
std::vector<fs::path> examples(const std::string& program) {
  std::vector<fs::path> found;
  const fs::path dir = fs::path(FIELDPLOT_EXAMPLES) / program;
  if (fs::is_directory(dir)) {
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
      if (e.path().extension() == ".in") found.push_back(e.path());
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

// The standard output of a program run on an input, from the folder of the programs and their data
// files; a pipe, so the report is in file mode.
std::string run(const std::string& program, const fs::path& input) {
  const std::string command =
      "cd '" FIELDPLOT_BIN_DIR "' && '" + program + "' < '" + input.string() + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::string out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  pclose(pipe);
  return out;
}

// The input as lines of numbers.
std::vector<std::vector<double>> numbers(const fs::path& input) {
  std::ifstream in(input);
  std::vector<std::vector<double>> lines;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::vector<double> values;
    for (double v; words >> v;) values.push_back(v);
    if (!values.empty()) lines.push_back(values);
  }
  return lines;
}

// The same report as terminal mode shows it: the carriage-control blank obeyed as CR LF before the line.
std::string as_terminal(const std::string& file_mode) {
  std::string out;
  std::size_t pos = 0;
  while (pos < file_mode.size()) {
    std::size_t end = file_mode.find("\r\n", pos);
    if (end == std::string::npos) end = file_mode.size();
    const std::string line = file_mode.substr(pos, end - pos);
    out += "\r\n" + line.substr(std::min<std::size_t>(1, line.size()));
    pos = end + 2;
  }
  return out;
}

// Checks that hold for every report: both output modes read alike, and the picture is well-formed.
void common(const std::string& text, const Report& r) {
  const Report terminal = *fieldplot::read_report(as_terminal(text));
  EXPECT_EQ(terminal.mode, fieldplot::OutputMode::terminal);
  EXPECT_EQ(terminal.field, r.field);
  EXPECT_EQ(terminal.samples, r.samples);
  EXPECT_EQ(terminal.strip, r.strip);
  const fieldplot_test::XmlCheck xml = fieldplot_test::check_xml(*fieldplot::draw(r, fieldplot::Options{}));
  EXPECT_TRUE(xml.well_formed) << xml.problem;
}

// The three lists of a two-dimensional input, each ended by a repeated key.
struct Mesh {
  std::vector<std::vector<double>> nodes, elements, fixed;
};

Mesh mesh_of(const std::vector<std::vector<double>>& lines, std::size_t element_key) {
  Mesh m;
  std::size_t i = 0;
  for (; i < lines.size(); ++i) {
    if (!m.nodes.empty() && lines[i][0] == m.nodes.back()[0] && lines[i][1] == m.nodes.back()[1]) break;
    m.nodes.push_back(lines[i]);
  }
  auto key = [&](const std::vector<double>& line) {
    // hiorder's key is the node numbers after the count and the source; the others' the vertex triple.
    return element_key == 0 ? std::vector<double>(line.begin() + 2, line.end())
                            : std::vector<double>(line.begin(), line.begin() + 3);
  };
  for (++i; i < lines.size(); ++i) {
    if (!m.elements.empty() && key(lines[i]) == key(m.elements.back())) break;
    m.elements.push_back(lines[i]);
  }
  for (++i; i < lines.size(); ++i) {
    if (!m.fixed.empty() && lines[i][0] == m.fixed.back()[0]) break;
    m.fixed.push_back(lines[i]);
  }
  return m;
}

// The echo against the input (coordinates and values to the five printed decimals) and the solution
// against the prescribed potentials, which the solve returns exactly.
void echo_and_solution(const Report& r, const Mesh& m, bool high_order) {
  ASSERT_EQ(r.field.x.size(), m.nodes.size());
  for (std::size_t n = 0; n < m.nodes.size(); ++n) {
    EXPECT_NEAR(*r.field.x[n], m.nodes[n][0], 5e-6) << "node " << n + 1;
    EXPECT_NEAR(*r.field.y[n], m.nodes[n][1], 5e-6) << "node " << n + 1;
  }
  ASSERT_EQ(r.field.elements.size(), m.elements.size());
  for (std::size_t e = 0; e < m.elements.size(); ++e) {
    const std::vector<double>& line = m.elements[e];
    const std::size_t first = high_order ? 2 : 0;
    const std::size_t count = high_order ? static_cast<std::size_t>(line[0]) : 3;
    ASSERT_EQ(r.field.elements[e].nodes.size(), count) << "element " << e + 1;
    for (std::size_t k = 0; k < count; ++k) EXPECT_EQ(*r.field.elements[e].nodes[k], line[first + k]);
    EXPECT_NEAR(*r.field.elements[e].source, high_order ? line[1] : line[3], 5e-6);
  }
  ASSERT_EQ(r.field.fixed.size(), m.fixed.size());
  ASSERT_EQ(r.field.potential.size(), m.nodes.size());
  for (std::size_t f = 0; f < m.fixed.size(); ++f) {
    EXPECT_EQ(r.field.fixed[f].node, m.fixed[f][0]);
    EXPECT_NEAR(*r.field.fixed[f].value, m.fixed[f][1], 5e-6);
    EXPECT_EQ(r.field.potential[static_cast<std::size_t>(r.field.fixed[f].node - 1)], r.field.fixed[f].value);
  }
}

void two_dimensional(const std::string& name, const std::string& program, Program kind, bool high_order) {
  const std::vector<fs::path> inputs = examples(name);
  ASSERT_FALSE(inputs.empty()) << "no example of " << name;
  for (const fs::path& input : inputs) {
    SCOPED_TRACE(input.filename().string());
    const std::string text = run(program, input);
    const Report r = *fieldplot::read_report(text);
    EXPECT_EQ(r.program, kind);
    EXPECT_EQ(r.mode, fieldplot::OutputMode::file);
    const Mesh m = mesh_of(numbers(input), high_order ? 0 : 1);
    echo_and_solution(r, m, high_order);
    if (kind == Program::satmag) {
      // A first step from zero potentials everywhere: the step is as large as the potentials it makes,
      // so convgc is 1 and the step is halved.
      ASSERT_FALSE(r.field.newton.empty());
      EXPECT_LE(r.field.newton.size(), 12u);
      EXPECT_EQ(r.field.newton[0].convgc, 1.0);
      EXPECT_EQ(r.field.newton[0].dampg, 0.5);
      for (std::size_t e = 0; e < m.elements.size(); ++e) EXPECT_EQ(r.field.elements[e].material, m.elements[e][4]);
    }
    common(text, r);
  }
}

#ifdef FIELDPLOT_LINTRI
TEST(FieldplotExamples, Lintri) { two_dimensional("lintri", FIELDPLOT_LINTRI, Program::lintri, false); }
#endif
#ifdef FIELDPLOT_HIORDER
TEST(FieldplotExamples, Hiorder) { two_dimensional("hiorder", FIELDPLOT_HIORDER, Program::hiorder, true); }
#endif
#ifdef FIELDPLOT_HIORDTRI
TEST(FieldplotExamples, Hiordtri) { two_dimensional("hiordtri", FIELDPLOT_HIORDTRI, Program::hiorder, true); }
#endif
#ifdef FIELDPLOT_SATMAG
TEST(FieldplotExamples, Satmag) { two_dimensional("satmag", FIELDPLOT_SATMAG, Program::satmag, false); }

TEST(FieldplotExamples, FluxDensityInTheAirGap) {
  // The C-core at half the current, where the iron is far from saturation: nearly all of mu0 N I drops
  // across the gap, so B = mu0 N I / g there.  mu0 N I is the source density times the area of one coil
  // side, twice the positive coil side of the half model; the gap (x 40 to 50, y 0 to 1 in the half
  // model) is twice its modelled height.  The iron and the fringing take a few per cent.
  const Report r = *fieldplot::read_report(run(FIELDPLOT_SATMAG, fs::path(FIELDPLOT_EXAMPLES) / "satmag/ccore-half.in"));
  const fieldplot::Field& f = r.field;
  const std::vector<std::optional<fieldplot::Point>> b = fieldplot::flux_density(f);
  double mu0_ni = 0.0;
  std::vector<std::size_t> gap;
  for (std::size_t e = 0; e < f.elements.size(); ++e) {
    std::array<fieldplot::Point, 3> p{};
    bool in_gap = true;
    for (std::size_t k = 0; k < 3; ++k) {
      const std::size_t n = static_cast<std::size_t>(*f.elements[e].nodes[k] - 1);
      p[k] = {*f.x[n], *f.y[n]};
      in_gap = in_gap && p[k].x >= 40.0 && p[k].x <= 50.0 && p[k].y <= 1.0;
    }
    const double area = std::abs((p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y)) / 2;
    if (*f.elements[e].source > 0.0) mu0_ni += 2.0 * *f.elements[e].source * area;
    if (in_gap) gap.push_back(e);
  }
  EXPECT_NEAR(mu0_ni, 2.0, 1e-4) << "0.005 over the 10 by 40 mm coil side";
  const double gap_length = 2.0;
  ASSERT_EQ(gap.size(), 2u);
  for (const std::size_t e : gap) {
    SCOPED_TRACE("element " + std::to_string(e + 1));
    ASSERT_TRUE(b[e].has_value());
    EXPECT_NEAR(std::hypot(b[e]->x, b[e]->y), mu0_ni / gap_length, 0.05 * mu0_ni / gap_length);
    EXPECT_LT(std::abs(b[e]->x), 0.05 * std::abs(b[e]->y)) << "the flux crosses the gap straight";
  }
}

TEST(FieldplotExamples, FluxDensityPictureStatesTheReportsRangeOfB) {
  // The subtitle's greatest |B| is the one of the final potentials, which a converged run's last Newton
  // step, assembled just before its small last update, prints as B max to its three decimals.
  for (const char* example : {"satmag/ccore.in", "satmag/ccore-half.in"}) {
    SCOPED_TRACE(example);
    const Report r = *fieldplot::read_report(run(FIELDPLOT_SATMAG, fs::path(FIELDPLOT_EXAMPLES) / example));
    fieldplot::Options options;
    options.field = fieldplot::Shown::flux_density;
    const std::string svg = *fieldplot::draw(r, options);
    const std::size_t at = svg.find("|B| ");
    ASSERT_NE(at, std::string::npos);
    double lo = 0.0, hi = 0.0;
    ASSERT_EQ(std::sscanf(svg.c_str() + at, "|B| %lf to %lf", &lo, &hi), 2);
    ASSERT_FALSE(r.field.newton.empty());
    const fieldplot::Number bmax = r.field.newton.back().bmax;
    ASSERT_TRUE(bmax.has_value());
    EXPECT_NEAR(hi, *bmax, 0.0015);
    EXPECT_GT(lo, 0.0);
    EXPECT_LT(lo, hi / 100.0) << "the air far from the core carries almost no flux";
  }
}

TEST(FieldplotExamples, ANewtonIterationThatDoesNotConvergeIsMarked) {
  // The C-core at a thousand times its current: the iron saturates so deeply that twelve steps leave
  // convgc far above the tolerance.  The element lines are "i j k source material"; only the coil
  // sides carry a source.
  std::ifstream in(fs::path(FIELDPLOT_EXAMPLES) / "satmag/ccore.in");
  std::string text;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.size() == 5 && std::stod(w[3]) != 0.0) {
      line = w[0] + " " + w[1] + " " + w[2] + " " + std::to_string(std::stod(w[3]) * 1000) + " " + w[4];
    }
    text += line + "\n";
  }
  const fs::path strong = fs::temp_directory_path() / ("fieldplot-strong-" + std::to_string(getpid()) + ".in");
  std::ofstream(strong) << text;
  const Report r = *fieldplot::read_report(run(FIELDPLOT_SATMAG, strong));
  fs::remove(strong);
  ASSERT_EQ(r.field.newton.size(), 12u);
  ASSERT_GT(*r.field.newton.back().convgc, 1.0e-5);
  const std::string svg = *fieldplot::draw(r, fieldplot::Options{});
  EXPECT_NE(svg.find("Not converged: the Newton iteration ended after 12 steps"), std::string::npos);
  EXPECT_NE(svg.find("untrusted-frame"), std::string::npos);
  // The example itself converges: no mark.
  const std::string plain =
      *fieldplot::draw(*fieldplot::read_report(run(FIELDPLOT_SATMAG, fs::path(FIELDPLOT_EXAMPLES) / "satmag/ccore.in")),
                      fieldplot::Options{});
  EXPECT_EQ(plain.find("untrusted"), std::string::npos);
}
#endif

#ifdef FIELDPLOT_LIN1D
TEST(FieldplotExamples, Lin1d) {
  const std::vector<fs::path> inputs = examples("lin1d");
  ASSERT_FALSE(inputs.empty());
  for (const fs::path& input : inputs) {
    SCOPED_TRACE(input.filename().string());
    const std::vector<std::vector<double>> lines = numbers(input);
    // V, p and q, a zero standing for 1; then the segments (count, length) that make up L.
    auto or_one = [](double v) { return v == 0.0 ? 1.0 : v; };
    const double v = or_one(lines[0][0]), alpha = std::sqrt(or_one(lines[0][1]) * or_one(lines[0][2]));
    double length = 0.0;
    for (std::size_t k = 1; k < lines.size(); ++k) length += lines[k][1];
    const std::string text = run(FIELDPLOT_LIN1D, input);
    const Report r = *fieldplot::read_report(text);
    EXPECT_EQ(r.program, Program::lin1d);
    ASSERT_EQ(r.samples.size(), 101u);
    EXPECT_EQ(r.samples[0].x, 0.0);
    EXPECT_NEAR(*r.samples[100].x, length, 5e-6);
    EXPECT_NEAR(*r.samples[100].fe, v, 5e-6) << "the prescribed end";
    for (const fieldplot::Sample& s : r.samples) {
      // The analytic column is V cosh(alpha x) / cosh(alpha L), to the printed digits and the
      // single-precision arithmetic behind them.
      EXPECT_NEAR(*s.exact, v * std::cosh(alpha * *s.x) / std::cosh(alpha * length), 2e-6 * std::abs(v) + 5e-7)
          << "line " << s.i;
      EXPECT_NEAR(*s.error, (*s.fe - *s.exact) / *s.exact * 100.0, 1e-3) << "line " << s.i;
    }
    common(text, r);
  }
}
#endif

#ifdef FIELDPLOT_STRIPQ
TEST(FieldplotExamples, Stripq) {
  const std::vector<fs::path> inputs = examples("stripq");
  ASSERT_FALSE(inputs.empty());
  for (const fs::path& input : inputs) {
    SCOPED_TRACE(input.filename().string());
    const std::vector<std::vector<double>> lines = numbers(input);
    double width = 0.0;
    std::size_t segments = 0;
    for (std::size_t k = 1; k < lines.size(); ++k) {
      segments += static_cast<std::size_t>(lines[k][0]);
      width += lines[k][1];
    }
    const std::string text = run(FIELDPLOT_STRIPQ, input);
    const Report r = *fieldplot::read_report(text);
    EXPECT_EQ(r.program, Program::stripq);
    ASSERT_EQ(r.strip.segments.size(), segments);
    EXPECT_EQ(r.strip.segments.front().x0, 0.0);
    EXPECT_NEAR(*r.strip.segments.back().x1, width, 5e-6);
    // The total charge is the sum of density times length over the segments, to the printed digits.
    double total = 0.0, slack = 0.0;
    for (const fieldplot::StripSegment& s : r.strip.segments) {
      EXPECT_GT(*s.density, 0.0) << "a strip above a grounded plane carries charge of its own sign";
      total += *s.density * (*s.x1 - *s.x0);
      slack += 5e-7 * (std::abs(*s.density) + 2.0) + 1e-6 * std::abs(*s.density * (*s.x1 - *s.x0));
    }
    EXPECT_NEAR(*r.strip.total, total, slack + 5e-7);
    common(text, r);
  }
}
#endif

}  // namespace

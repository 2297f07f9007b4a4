// The tables by the columns of their format texts: the columns read off the texts, and reports written
// record by record through the suite's own format writer, from the format texts the programs write with.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "format.h"
#include "format_columns.h"
#include "hiorder_common.h"
#include "report.h"
#include "report_text.h"
#include "sample_reports.h"

namespace {

using fieldplot::Column;
using fieldplot::Kind;
using fieldplot::record_columns;
using namespace fieldplot_test;

constexpr Column X(int w) { return {Kind::blank, w}; }
constexpr Column I(int w) { return {Kind::integer, w}; }
constexpr Column R(int w) { return {Kind::real, w}; }

TEST(FieldplotFormatColumns, TheRecordOfTheFirstValue) {
  struct Case {
    std::string_view format;
    std::vector<Column> columns;
    const char* checks;
  };
  const std::vector<Column> fifteen(15, I(3));
  std::vector<Column> hiorder_element{I(3), X(2), I(4), R(10), X(1)};
  hiorder_element.insert(hiorder_element.end(), fifteen.begin(), fifteen.end());
  const Case cases[] = {
      {"(1x, i3, 2(2x, f10.5))", {I(3), X(2), R(10), X(2), R(10)}, "a repeated group"},
      {"(1x, i3, 2x, i4, f10.5, 1x, 15i3)", hiorder_element, "a repeat count before a descriptor"},
      {"(6x, i3, 9x, f10.5)", {X(5), I(3), X(9), R(10)}, "the carriage control taken from the first blanks"},
      {"(1x, i3, 2x, 0p2f8.3, 1p5e11.2)", {I(3), X(2), R(8), R(8), R(11), R(11), R(11), R(11), R(11)},
       "scale factors move no position"},
      {"(1x, i3, 2i6, 2x, g10.5)", {I(3), I(6), I(6), X(2), R(10)}, "G editing"},
      {hiorder::solution_table, {I(3), X(2), R(10), R(10), X(3), R(10)},
       "headings with slashes and quoted strings before the inner group"},
      {"(1X,I3,4F12.6)", {I(3), R(12), R(12), R(12), R(12)}, "upper case, no blanks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.checks);
    EXPECT_EQ(record_columns(c.format), c.columns);
  }
  for (const std::string_view bad : {"1x, i3", "(1x, i3", "(1x, q3)", "(1x // 'title')", "(i3)", "(1x, 'n', i3)"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(record_columns(bad), std::invalid_argument);
  }
}

// The records of one write statement.
class Collected : public fc::RecordSink {
 public:
  void record(std::string_view rec) override { records.emplace_back(rec); }
  Records records;
};

// hiorder's report of a grid of nx by ny squares cut into two triangles each, every record written by
// the suite's format writer from the format texts of hiorder's MESHIN and SOLOUT; the potential is x.
Records hiorder_grid(int nx, int ny) {
  Collected out;
  auto write = [&](std::string_view format, auto&&... values) {
    const fc::Format f(format);
    fc::WriteStatement w(f, out);
    (w.put(values), ...);
    w.finish();
  };
  auto node = [&](int i, int j) { return static_cast<std::int32_t>(j * (nx + 1) + i + 1); };
  write(hiorder::node_heading);
  for (int j = 0; j <= ny; ++j) {
    for (int i = 0; i <= nx; ++i) write(hiorder::node_line, node(i, j), float(i), float(j));
  }
  write(hiorder::element_heading);
  std::int32_t e = 0;
  for (int j = 0; j < ny; ++j) {
    for (int i = 0; i < nx; ++i) {
      write(hiorder::element_line, ++e, std::int32_t{3}, 0.0f, node(i, j), node(i + 1, j),
            node(i + 1, j + 1));
      write(hiorder::element_line, ++e, std::int32_t{3}, 0.0f, node(i, j), node(i + 1, j + 1),
            node(i, j + 1));
    }
  }
  write(hiorder::fixed_heading);
  write(hiorder::fixed_line, std::int32_t{1}, 0.0f);
  const fc::Format solution(hiorder::solution_table);
  fc::WriteStatement w(solution, out);
  for (int j = 0; j <= ny; ++j) {
    for (int i = 0; i <= nx; ++i) w.put(node(i, j)).put(float(i)).put(float(j)).put(float(i));
  }
  w.finish();
  return out.records;
}

TEST(FieldplotTables, ElementNumbersBeyondTheirFieldAndNodeNumbersThatRunTogether) {
  // 23 by 22 squares: 552 nodes and 1012 elements, numbered *** from 1000 on; node numbers from 100 on
  // fill their i3 fields and run together.
  const Records records = hiorder_grid(23, 22);
  bool starred = false, run_together = false;
  for (const std::string& r : records) {
    starred = starred || r.starts_with(" ***     3");
    run_together = run_together || r.ends_with("521546545");
  }
  ASSERT_TRUE(starred && run_together) << "the records show what they should";
  const fieldplot::Report report = *fieldplot::read_report(file_mode(records));
  EXPECT_EQ(report.program, fieldplot::Program::hiorder);
  ASSERT_EQ(report.field.x.size(), 552u);
  ASSERT_EQ(report.field.elements.size(), 1012u);
  // Element 2k-1 of square (i, j) is (n, n+1, n+25), element 2k (n, n+25, n+24), n = 24j + i + 1.
  for (int j = 0; j < 22; ++j) {
    for (int i = 0; i < 23; ++i) {
      const int n = 24 * j + i + 1;
      const std::size_t k = static_cast<std::size_t>(2 * (23 * j + i));
      EXPECT_EQ(report.field.elements[k].nodes, (std::vector<fieldplot::Count>{n, n + 1, n + 25}));
      EXPECT_EQ(report.field.elements[k + 1].nodes, (std::vector<fieldplot::Count>{n, n + 25, n + 24}));
    }
  }
  EXPECT_EQ(report.field.potential[551], 23.0);
}

TEST(FieldplotTables, StarsOnlyWhereTheNumberCannotFit) {
  // Element 5 printed as *** is no element 1000: its number fits its field, so the stars are a fault.
  Records r = hiorder_report;
  for (std::string& line : r) {
    if (line.starts_with("   2     8")) line.replace(1, 3, "***");
  }
  const auto read = fieldplot::read_report(file_mode(r));
  ASSERT_TRUE(read.refusal()) << "read without complaint";
  EXPECT_NE(std::string(read.refusal()->what()).find("should be numbered 2"), std::string::npos)
      << read.refusal()->what();
}

TEST(FieldplotTables, AnInputGivenInsteadOfAReport) {
  struct Case {
    std::string text;
    std::string says;
    const char* checks;
  };
  const Case cases[] = {
      {"0. 0.\n1. 0.\n0. 1.\n0. 1.\n1 2 3 1.0\n1 2 3 1.0\n2 0.\n3 1.\n3 1.\n", "an input of lintri, not a report",
       "lintri's sample problem"},
      {"0 0\r\n1 0\r\n1 1\r\n0 1\r\n0 1\r\n1 2 3 0.01 1\r\n1 3 4 0 0\r\n1 3 4 0 0\r\n2 0\r\n", "an input of satmag",
       "satmag's lines, with CR LF"},
      {"0 0\n1 0\n0 1\n0 1\n6 0 1 2 3 4 5 6\n6 0 1 2 3 4 5 6\n1 0\n", "an input of hiorder or hiordtri",
       "a six-node triangle"},
      {"0 0\n2 0\n\n2 2\n0 2\n0 2\n8 1.5 1 2 3 4 5 6 7 8\n8 1.5 1 2 3 4 5 6 7 8\n", "an input of hiorder,",
       "an eight-node quadrilateral, an empty line"},
      {"1.0 1.0 1.0\n3 1.0\n2 0.5\n", "an input of lin1d", "lin1d's end potential, coefficients and segments"},
      {"0.5\n4 1.0\n", "an input of stripq", "stripq's height and segment groups"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.checks);
    const auto read = fieldplot::read_report(c.text, "problem.in");
    ASSERT_TRUE(read.refusal()) << "read without complaint";
    const fieldplot::ReportError& e = *read.refusal();
    const std::string what = e.what();
    EXPECT_EQ(e.line(), 1);
    EXPECT_NE(what.find(c.says), std::string::npos) << what;
    EXPECT_NE(what.find(" < problem.in | fieldplot -o picture.svg'"), std::string::npos) << what;
  }
  // Reports of numbers alone, cut short, stay reports: the complaint is about the report.
  Records lin1d_short = lin1d_records();
  lin1d_short.pop_back();
  Records stripq_short = stripq_records;
  stripq_short.pop_back();
  for (const Records& r : {lin1d_short, stripq_short}) {
    const auto read = fieldplot::read_report(file_mode(r));
    ASSERT_TRUE(read.refusal()) << "read without complaint";
    EXPECT_EQ(std::string(read.refusal()->what()).find("an input of"), std::string::npos) << read.refusal()->what();
  }
}

}  // namespace

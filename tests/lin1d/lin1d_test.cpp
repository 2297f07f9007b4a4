#include "lin1d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chol.h"
#include "console.h"
#include "errmsg.h"
#include "fatal.h"
#include "files.h"
#include "matrix.h"
#include "program_run.h"
#include "records.h"

namespace {

using fc::Real;
using namespace fc::literals;

float f(Real r) { return r.to_float(); }

using fc_test::Result;

Result run_lin1d(std::string_view input) { return fc_test::run("lin1d", lin1d::main_routine, input); }

using FailingSink = fc_test::FullDisk;

// The program on a given input, for running its routines one at a time.
struct Rig {
  explicit Rig(std::string input) : input(std::move(input)) {}
  std::string input;
  fc::MemorySource in{input};
  fc::StringSink sink;
  fc::Output output{sink, fc::OutputMode::file};
  fc::Console con{"lin1d", in, output};
  std::unique_ptr<lin1d::Program> p = std::make_unique<lin1d::Program>(con);

  // The program order up to the solve.
  void build() {
    p->PRBLEM();
    p->MKCONN();
    p->DISJNT();
    p->ASSMBL();
    p->MKRHS();
  }
  std::string text() {
    output.flush();
    return sink.data;
  }
};

using fc_test::report;
using fc_test::stop;

// The value as Fw.6 would show it, from a count of millionths.
std::string f6(std::int64_t millionths, int w = 12) {
  std::string sign = millionths < 0 ? "-" : "";
  std::int64_t m = millionths < 0 ? -millionths : millionths;
  std::string frac = std::to_string(m % 1000000);
  std::string text = sign + std::to_string(m / 1000000) + "." + std::string(6 - frac.size(), '0') + frac;
  return std::string(w - text.size(), ' ') + text;
}

// The carriage-control blank and the line number in I3.
std::string label(int i) {
  std::string t = std::to_string(i);
  t.insert(0, 4 - t.size(), ' ');
  return t;
}

// The lines of the comparison table (those of the error reports left out).
std::vector<std::string> table_of(const std::string& out) {
  std::vector<std::string> table;
  for (const std::string& line : fc_test::records_of(out)) {
    if (line != " " && line.rfind(" Error  in  routine ", 0) != 0) table.push_back(line);
  }
  return table;
}

// Column c (0: x, 1: finite element value, 2: analytic value, 3: error in percent) of a table line.
double column(const std::string& line, int c) { return std::stod(line.substr(4 + 12 * c, 12)); }

std::string golden(const std::string& name) {
  return fc_test::read_records(std::string(LIN1D_TEST_DIR) + "/" + name);
}

// ---------------------------------------------------------------------------------------------------
// PRBLEM: parameters, segments and the node coordinates.

TEST(Lin1dPrblem, SegmentsAndDefaults) {
  struct Case {
    const char* what;
    const char* input;
    float v, p, q;
    std::vector<float> x;
    std::string reports;
  };
  const Case cases[] = {
      {"zero p and q stand for 1.0; one segment cut into four", "1.0 0 0\n4 2.0\n", 1, 1, 1,
       {0, 0.5, 1.0, 1.5, 2.0}, ""},
      {"a second segment continues from the end of the first, node 3 recomputed", "1 1 1\n2 1.0\n3 3.0\n", 1, 1, 1,
       {0, 0.5, 1.0, 2.0, 3.0, 4.0}, ""},
      {"a zero end potential stands for 1.0", "0 2 3\n1 1.0\n", 1, 2, 3, {0, 1}, ""},
      {"k = 0 and a negative k are refused and change nothing", "1 1 1\n0 1.0\n-2 1.0\n1 1.0\n", 1, 1, 1,
       {0, 1}, report("PRBLEM", 1) + report("PRBLEM", 1)},
      {"a k so large that nnodes + k would overflow is refused", "1 1 1\n2147483647 1.0\n1 1.0\n", 1, 1, 1,
       {0, 1}, report("PRBLEM", 1)},
      {"no segment: error 2, one node holding V", "2.5 1 1\n", 2.5, 1, 1, {0}, report("PRBLEM", 2)},
      {"values after the last item of a line are ignored", "3 1 1 9 9\n1 1.0 7\n", 3, 1, 1, {0, 1}, ""},
      {"numbers cut off by a slash count as 0: p, q default, w = 0", "1 /\n2 /\n", 1, 1, 1, {0, 0, 0}, ""},
      {"a line with k but no w before the end of input is no segment", "1 1 1\n1 1.0\n3\n", 1, 1, 1, {0, 1}, ""},
  };
  for (const Case& c : cases) {
    Rig rig(c.input);
    rig.p->PRBLEM();
    const lin1d::Prob& prob = rig.p->prob;
    ASSERT_EQ(prob.nnodes, static_cast<int>(c.x.size())) << c.what;
    EXPECT_EQ(f(prob.pcoef), c.p) << c.what;
    EXPECT_EQ(f(prob.qcoef), c.q) << c.what;
    for (int j = 1; j <= prob.nnodes; ++j) {
      EXPECT_EQ(f(prob.xnode(j)), c.x[j - 1]) << c.what << ", node " << j;
      EXPECT_EQ(f(prob.unode(j)), j == prob.nnodes ? c.v : 0.0f) << c.what << ", node " << j;
    }
    for (int j = prob.nnodes + 1; j <= lin1d::MXNODE; ++j) EXPECT_EQ(f(prob.xnode(j)), 0.0f) << c.what;
    EXPECT_EQ(rig.text(), c.reports) << c.what;
  }
}

TEST(Lin1dPrblem, TheThirtyNodeLimit) {
  // 27 unit elements give 28 nodes at 0, 1, ..., 27; then 3 more elements would make 31 nodes.
  Rig rig("1 1 1\n27 27.0\n3 1.0\n2 2.0\n1 1.0\n");
  rig.p->PRBLEM();
  const lin1d::Prob& prob = rig.p->prob;
  ASSERT_EQ(prob.nnodes, 30);
  for (int j = 1; j <= 30; ++j) EXPECT_EQ(f(prob.xnode(j)), static_cast<float>(j - 1)) << j;
  EXPECT_EQ(rig.text(), report("PRBLEM", 1) + report("PRBLEM", 1));
}

// ---------------------------------------------------------------------------------------------------
// MKCONN, DISJNT, ASSMBL, MKRHS.

TEST(Lin1dMkconn, ElementNodesMapOntoGlobalNodes) {
  Rig rig("1 1 1\n3 3.0\n");
  rig.build();
  // Element e owns element nodes 2e - 1 and 2e; node 1 has element node 1, node 4 element node 6.
  const float expected[4][6] = {
      {1, 0, 0, 0, 0, 0},
      {0, 1, 1, 0, 0, 0},
      {0, 0, 0, 1, 1, 0},
      {0, 0, 0, 0, 0, 1},
  };
  for (int i = 1; i <= 4; ++i) {
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(f(rig.p->sysmat.conn(i, k)), expected[i - 1][k - 1]) << i << "," << k;
  }
}

TEST(Lin1dAssmbl, OneElementOfUnitLength) {
  Rig rig("1 1 1\n1 1.0\n");
  rig.build();
  const lin1d::Sysmat& s = rig.p->sysmat;
  // 1/3 + 1 and 1/6 - 1, rounded to single.
  EXPECT_EQ(f(s.sglob(1, 1)), 1.3333334f);
  EXPECT_EQ(f(s.sglob(1, 2)), -0.8333333f);
  EXPECT_EQ(f(s.sglob(2, 1)), -0.8333333f);
  EXPECT_EQ(f(s.sglob(2, 2)), 1.3333334f);
  EXPECT_EQ(f(s.rhs(1)), 0.8333333f);
  EXPECT_EQ(f(s.rhs(2)), 0.0f);
}

TEST(Lin1dAssmbl, ThreeElementsGiveATridiagonalMatrix) {
  Rig rig("1 1 1\n3 3.0\n");
  rig.build();
  const lin1d::Sysmat& s = rig.p->sysmat;
  const float diagonal[4] = {1.3333334f, 2.6666667f, 2.6666667f, 1.3333334f};
  for (int i = 1; i <= 4; ++i) {
    for (int j = 1; j <= 4; ++j) {
      float expected = i == j ? diagonal[i - 1] : std::abs(i - j) == 1 ? -0.8333333f : 0.0f;
      EXPECT_EQ(f(s.sglob(i, j)), expected) << i << "," << j;
    }
  }
  EXPECT_EQ(f(s.rhs(1)), 0.0f);
  EXPECT_EQ(f(s.rhs(2)), 0.0f);
  EXPECT_EQ(f(s.rhs(3)), 0.8333333f);
}

TEST(Lin1dAssmbl, NoElementLeavesAZeroMatrix) {
  Rig rig("1 1 1\n");
  rig.build();
  EXPECT_EQ(f(rig.p->sysmat.sglob(1, 1)), 0.0f);
  for (int k = 1; k <= lin1d::MXELND; ++k) {
    EXPECT_EQ(f(rig.p->sysmat.conn(1, k)), 0.0f);
    EXPECT_EQ(f(rig.p->sysmat.disj(k, k)), 0.0f);
  }
  EXPECT_EQ(f(rig.p->sysmat.rhs(1)), 0.0f);
}

TEST(Lin1dDisjnt, ElementsOfNoLengthAreReportedAndLeftOut) {
  struct Case {
    const char* what;
    const char* input;
    std::string reports;
    std::vector<int> failed;  // elements whose block stays zero
  };
  const Case cases[] = {
      {"a first segment of zero length: elements 1 and 2", "1 1 1\n2 0.0\n1 1.0\n",
       report("DISJNT", 1) + report("DISJNT", 3), {1, 2}},
      {"a folded mesh: the segment that goes back", "1 1 1\n2 1.0\n1 -0.5\n2 1.0\n", report("DISJNT", 5), {3}},
      {"a zero-length element between two good ones", "1 1 1\n1 1.0\n1 0.0\n1 1.0\n", report("DISJNT", 3), {2}},
  };
  for (const Case& c : cases) {
    Rig rig(c.input);
    rig.build();
    EXPECT_EQ(rig.text(), c.reports) << c.what;
    const auto& disj = rig.p->sysmat.disj;
    for (int e = 1; e <= rig.p->prob.nnodes - 1; ++e) {
      bool failed = std::find(c.failed.begin(), c.failed.end(), e) != c.failed.end();
      for (int a = 2 * e - 1; a <= 2 * e; ++a) {
        for (int b = 2 * e - 1; b <= 2 * e; ++b) {
          if (failed) {
            EXPECT_EQ(f(disj(a, b)), 0.0f) << c.what << ", element " << e;
          } else {
            EXPECT_NE(f(disj(a, b)), 0.0f) << c.what << ", element " << e;
          }
        }
      }
    }
  }
}

// The triple product conn disj conn^T term by term, in its order (k outer, l inner), no term left out.
Real full_product(const lin1d::Program& p, int i, int j) {
  const int n = p.prob.nnodes;
  Real s;
  for (int k = 1; k <= 2 * n - 2; ++k) {
    for (int l = 1; l <= 2 * n - 2; ++l) s = p.sysmat.conn(j, k) * (p.sysmat.disj(l, k) * p.sysmat.conn(i, l)) + s;
  }
  return s;
}

TEST(Lin1dAssmbl, EqualsTheFullTripleProductBitForBit) {
  const char* meshes[] = {
      "1 1 1\n29 1.0\n",                             // the largest mesh: 30 nodes
      "2.5 0.7 3\n3 0.2\n5 1.9\n2 0.05\n7 13.0\n",   // uneven element lengths, p and q not 1
      "1 3.3 0.01\n2 1.0\n1 0.0\n3 2.0\n1 -0.5\n",   // elements left out (zero and negative length)
      "1 1.7 2.9\n1 0.3\n",                          // one element
      "1 1 1\n",                                     // no element
      "4 1e-3 1e3\n10 1e-2\n10 7.0\n9 1e2\n",        // widely different entries
  };
  for (const char* mesh : meshes) {
    Rig rig(mesh);
    rig.build();
    const int n = rig.p->prob.nnodes;
    for (int i = 1; i <= n; ++i) {
      for (int j = 1; j <= n; ++j) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(f(rig.p->sysmat.sglob(i, j))),
                  std::bit_cast<std::uint32_t>(f(full_product(*rig.p, i, j))))
            << mesh << " (" << i << "," << j << ")";
      }
    }
  }
}

TEST(Lin1dSolve, OneElementGivesFiveEighths) {
  // 1/3 + 1 rounds up and 1/6 - 1 down, so that u(1) = 0.8333333 / 1.3333334 comes out at exactly 0.625.
  Rig rig("1 1 1\n1 1.0\n");
  rig.build();
  lin1d::Program& p = *rig.p;
  fc::CHLSOL(fc::errmsg_on(rig.con), p.sysmat.sglob, p.prob.unode, p.sysmat.rhs, p.prob.nnodes - 1, lin1d::MXNODE);
  EXPECT_EQ(f(p.prob.unode(1)), 0.625f);
  EXPECT_EQ(f(p.prob.unode(2)), 1.0f);
}

// The largest nodal error against V cosh(alpha x) / cosh(alpha L) falls as h squared.  alpha = 1.5 keeps
// the coarsest mesh close enough to the asymptotic range and the finest far enough from the rounding
// errors of single precision for the ratio to show.
TEST(Lin1dSolve, SecondOrderConvergence) {
  std::vector<double> errors;
  for (int n : {3, 5, 9, 17}) {
    Rig rig("1 1.5 1.5\n" + std::to_string(n - 1) + " 1.0\n");
    rig.build();
    lin1d::Program& p = *rig.p;
    fc::CHLSOL(fc::errmsg_on(rig.con), p.sysmat.sglob, p.prob.unode, p.sysmat.rhs, n - 1, lin1d::MXNODE);
    double largest = 0;
    for (int j = 1; j <= n; ++j) {
      double x = f(p.prob.xnode(j));
      largest = std::max(largest, std::abs(f(p.prob.unode(j)) - std::cosh(1.5 * x) / std::cosh(1.5)));
    }
    errors.push_back(largest);
  }
  for (std::size_t m = 1; m < errors.size(); ++m) {
    double ratio = errors[m - 1] / errors[m];
    EXPECT_GT(ratio, 3.7) << "from " << errors[m - 1] << " to " << errors[m];
    EXPECT_LT(ratio, 4.3) << "from " << errors[m - 1] << " to " << errors[m];
  }
}

// ---------------------------------------------------------------------------------------------------
// OUTPUT and VAPX.

TEST(Lin1dOutput, OneElementAgainstTheAnalyticSolution) {
  Result r = run_lin1d("1 1 1\n1 1.0\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, stop);
  std::vector<std::string> lines = fc_test::records_of(r.out);
  ASSERT_EQ(lines.size(), 101u);
  // At x = 0: 0.625, 1 / cosh(1) = 0.648054 and (0.625 - 0.648054) / 0.648054 = -3.56 %.
  EXPECT_EQ(lines[0], "   1    0.000000    0.625000    0.648054   -3.557465");
  // At x = L both columns hold V.
  EXPECT_EQ(lines[100], " 101    1.000000    1.000000    1.000000    0.000000");
  for (int i = 1; i <= 101; ++i) {
    const std::string& line = lines[i - 1];
    double x = (i - 1) / 100.0;
    EXPECT_EQ(line.substr(0, 4), label(i));
    EXPECT_NEAR(column(line, 0), x, 5e-7) << line;
    EXPECT_NEAR(column(line, 1), 0.625 + 0.375 * x, 1e-6) << line;  // linear between 0.625 and 1
    EXPECT_NEAR(column(line, 2), std::cosh(x) / std::cosh(1.0), 1e-6) << line;
  }
  // Every digit, derived by exact rational arithmetic under the suite's rounding rules
  // (derive_expected.py 1 1 1 1 1.0).
  EXPECT_EQ(r.out, golden("one_element.expected"));
}

TEST(Lin1dOutput, UniformPotentialWithoutLeakage) {
  // q = 1e-30: no leakage to speak of, so u = V everywhere, exactly: every pivot of the system is a perfect
  // square (element lengths 1, 0.25, 0.25), the element interpolation of a constant is exact, and both
  // exponentials round to 1.  The refused segment (k = 0) is reported; p = 0 stands for 1.0.
  Result r = run_lin1d("2 0 1e-30\n0 5.0\n1 1.0\n2 0.5\n");
  std::string expected = report("PRBLEM", 1);
  for (int i = 1; i <= 101; ++i) {
    expected += label(i) + f6(15000 * (i - 1)) + f6(2000000) + f6(2000000) + f6(0) + "\r\n";
  }
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.err, stop);
}

TEST(Lin1dOutput, OneNodeOnly) {
  // No element: L = 0, every point x = 0 lies in no element and repeats the value 0.0 of no previous line;
  // the analytic column is V, the error -100 %.
  Result r = run_lin1d("2.5 1 1\n");
  std::string expected = report("PRBLEM", 2);
  for (int i = 1; i <= 101; ++i) {
    expected += report("VAPX", 1) + label(i) + f6(0) + f6(0) + f6(2500000) + f6(-100000000) + "\r\n";
  }
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.err, stop);
}

TEST(Lin1dOutput, TheLastElementHoldingAPointWins) {
  // Elements [0, 1], [1, 1] (left out) and [1, 2].  Nodes 2 and 3 both lie at x = 1 but are not connected:
  // nodes 1 and 2 are cut off from the prescribed end and stay 0, node 3 is the one-element case, 0.625.
  // At x = 1 (line 51) all three elements hold the point; the last one gives 0.625, the zero-length one
  // would divide by zero.
  Result r = run_lin1d("1 1 1\n1 1.0\n1 0.0\n1 1.0\n");
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.out.rfind(report("DISJNT", 3), 0), 0u);
  std::vector<std::string> table = table_of(r.out);
  ASSERT_EQ(table.size(), 101u);
  EXPECT_EQ(table[49].substr(0, 28), "  50    0.980000    0.000000");
  EXPECT_EQ(table[50].substr(0, 28), "  51    1.000000    0.625000");
  EXPECT_EQ(table[100].substr(0, 28), " 101    2.000000    1.000000");
}

TEST(Lin1dOutput, AWriteThatFailsEndsTheTable) {
  // Nodes 0, 1, 1: only line 101, x = 1, lands in the zero-length element 2 and divides by zero.  With
  // output that works the table gets there; once output has failed, OUTPUT stops after its first line.
  for (bool failing : {false, true}) {
    fc::MemorySource in("");
    FailingSink full;
    fc::StringSink sink;
    fc::Output output(failing ? static_cast<fc::ByteSink&>(full) : sink, fc::OutputMode::file);
    fc::Console con("lin1d", in, output);
    auto p = std::make_unique<lin1d::Program>(con);
    p->prob.nnodes = 3;
    p->prob.pcoef = 1.0_r;
    p->prob.qcoef = 1.0_r;
    p->prob.xnode(2) = 1.0_r;
    p->prob.xnode(3) = 1.0_r;
    p->prob.unode(3) = 1.0_r;
    if (failing) {
      con.write("(1x, i3)", 1);
      ASSERT_FALSE(output.flush());
      EXPECT_NO_THROW(p->OUTPUT());
    } else {
      try {
        p->OUTPUT();
        ADD_FAILURE() << "line 101 divides by zero";
      } catch (const fc::Fatal& fatal) {
        EXPECT_EQ(fatal.kind(), fc::FatalKind::arithmetic);
      }
      output.flush();
      EXPECT_EQ(table_of(sink.data).size(), 100u);
    }
  }
}

// ---------------------------------------------------------------------------------------------------
// Whole runs that end early.

TEST(Lin1dRun, FailuresEndWithTheirStatusAfterTheReportsWritten) {
  struct Case {
    const char* what;
    const char* input;
    int status;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {"no input at all", "", 1, "", "lin1d: input ended at once where more numbers were needed\n"},
      {"the parameters cut short by the end of input", "1 1\n", 1, "",
       "lin1d: input ended after line 1 where more numbers were needed\n"},
      {"a letter among the numbers", "1 1 1\n2 x\n", 1, "", "lin1d: input line 2: \"x\" is not a real number\n"},
      {"a real where k belongs", "1 1 1\n2.5 1.0\n", 1, "", "lin1d: input line 2: \"2.5\" is not an integer\n"},
      {"alpha L = 100: the exponential is beyond the single range", "1 1 1\n0 1.0\n1 100.0\n", 2,
       report("PRBLEM", 1), "lin1d: arithmetic fault in OUTPUT: exponential of an argument above 88.37\n"},
      {"a node cut off from every element: the zero pivot is divided by", "1 1 1\n1 0.0\n1 1.0\n", 2,
       report("DISJNT", 1) + report("CHLSKY", 1),
       "lin1d: arithmetic fault in FWDSUB: division by zero (pivot 1 was 0.0: the matrix is singular; node 1 belongs "
       "only to elements of no positive length, which DISJNT left out)\n"},
  };
  for (const Case& c : cases) {
    Result r = run_lin1d(c.input);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
  }
}

// p = q = -1 on one element of length 1: alpha = 1 as for p = q = 1, but the element matrix is negative,
// -(1 + 1/3) on node 1.  The pivot is stepped over, so that x1 = b / a(1,1)^2 = (-5/6) (9/16) = -15/32
// instead of b / a(1,1) = 5/8; the table is printed as solved, and the end of the run says it is not to be
// trusted.
TEST(Lin1dRun, CoefficientsOfTheWrongSignGiveASolutionNotToBeTrusted) {
  Result r = run_lin1d("1 -1 -1\n1 1.0\n");
  EXPECT_EQ(r.status, fc::untrustworthy_status);
  EXPECT_EQ(r.out.rfind(report("CHLSKY", 1) + "   1    0.000000   -0.468750 ", 0), 0u) << r.out;
  EXPECT_EQ(r.err,
            "lin1d: the solution is not to be trusted: CHLSKY stepped over the pivot of node 1, which was not positive; "
            "check the coefficients (p must be positive and q not negative) and that every segment has a positive "
            "length\n\r\nSTOP \r\n");
}

TEST(Lin1dRun, OutputThatCannotBeWrittenIsReported) {
  fc::MemorySource in("1 1 1\n1 1.0\n");
  FailingSink out;
  fc::StringSink err;
  int status = fc::run("lin1d", lin1d::main_routine, in, out, fc::OutputMode::file, err);
  EXPECT_EQ(status, 3);
  EXPECT_EQ(err.data, "lin1d: standard output could not be written\n");
}

TEST(Lin1dRun, TheShippedExample) {
  // A leaky rod on a graded mesh; every digit derived as for the one-element case
  // (derive_expected.py 10 2.0 0.5 3 1.5 4 0.9 6 0.6).
  Result r = run_lin1d(fc_test::read_file(std::string(LIN1D_EXAMPLE_DIR) + "/rod.in"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, golden("rod.expected"));
  EXPECT_EQ(r.err, stop);
}

}  // namespace

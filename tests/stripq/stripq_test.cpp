/*
 * Tests a program that reads a height and groups of segments, builds a coefficient matrix, solves
 * for the charge on each segment and prints densities and a total. Routine tests build a Rig and
 * call INPROB, then MKCOEF, then the solve, because each step reads what the one before left in
 * strip and coefs. Whole-run tests compare exit status, standard output and standard error byte
 * for byte. Most numeric expectations are exact singles, so a change in the order of arithmetic or
 * in rounding can fail them even when the result is still accurate.
 */
#include "stripq.h"

#include <gtest/gtest.h>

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
// Compares more strictly than f: as floats 0.0 and -0.0 are equal, as bit patterns they differ.
std::uint32_t bits(Real r) { return std::bit_cast<std::uint32_t>(r.to_float()); }

using fc_test::Result;

Result run_stripq(std::string_view input) { return fc_test::run("stripq", stripq::main_routine, input); }

using FailingSink = fc_test::FullDisk;

// The program on a given input, for running its routines one at a time.
struct Rig {
  // Members are initialised in the order they are declared, whatever order a constructor lists.
  // Each must therefore stay below those it is built from: input before in, sink before output, in
  // and output before con, con before p. Destruction runs the other way, so the program goes
  // before its console.
  explicit Rig(std::string input) : input(std::move(input)) {}
  std::string input;
  fc::MemorySource in{input};
  fc::StringSink sink;
  fc::Output output{sink, fc::OutputMode::file};
  fc::Console con{"stripq", in, output};
  std::unique_ptr<stripq::Program> p = std::make_unique<stripq::Program>(con);

  // The program order up to and including the solve.
  void solve() {
    p->INPROB();
    p->MKCOEF();
    // Every segment gets the right side 1, so one segment alone ends with the charge 1 / a. The
    // loop needs nseg, hence INPROB first; with no segment it does nothing.
    for (int i = 1; i <= p->strip.nseg; ++i) p->coefs.vrhs(i) = 1.0_r;
    fc::CHLSOL(fc::errmsg_on(con), p->coefs.acoef, p->strip.qseg, p->coefs.vrhs, p->strip.nseg, stripq::MXNODE);
  }
  // The flush comes first because written records may still be held in output; without it
  // sink.data could lack the latest ones.
  std::string text() {
    output.flush();
    return sink.data;
  }
};

using fc_test::report;
using fc_test::stop;

// Expected files keep plain line feeds; read_records turns each into CR LF, which is what
// file-mode output holds.
std::string golden(const std::string& name) {
  return fc_test::read_records(std::string(STRIPQ_TEST_DIR) + "/" + name);
}

std::string example(const std::string& name) {
  return fc_test::read_file(std::string(STRIPQ_EXAMPLE_DIR) + "/" + name);
}

// ---------------------------------------------------------------------------------------------------
// INPROB: height, segment groups and the segment ends.

TEST(StripqInprob, GroupsAndTheirLimits) {
  struct Case {
    const char* what;
    const char* input;
    std::vector<float> x;  // the segment ends
    std::string reports;
  };
  // The number field has five columns: k = 99000 gives 1000 + 99000 = 100000, six digits, so
  // asterisks fill the field.
  const std::string stars = report("INPROB", "*****");
  const Case cases[] = {
      {"one group of four", "0.5\n4 1.0\n", {0, 0.25, 0.5, 0.75, 1.0}, ""},
      {"a second group continues from the end of the first", "1\n2 1.0\n3 3.0\n", {0, 0.5, 1.0, 2.0, 3.0, 4.0}, ""},
      {"k = -3 and k = 150 refused as 997 and 1150", "1\n-3 1.0\n150 1.0\n2 1.0\n", {0, 0.5, 1.0},
       report("INPROB", 997) + report("INPROB", 1150)},
      {"k = 0 refused as 1000; one segment left is reported too", "1\n0 1.0\n1 1.0\n", {0, 1},
       report("INPROB", 1000) + report("INPROB", 2)},
      {"1000 + k beyond five digits, or beyond the integers, prints as asterisks",
       "1\n99000 1.0\n2147483647 1.0\n-2147483648 1.0\n2 1.0\n", {0, 0.5, 1.0}, stars + stars + stars},
      {"a single segment: error 2", "1\n1 0.7\n", {0, 0.7}, report("INPROB", 2)},
      {"no group at all: error 2", "1\n", {0}, report("INPROB", 2)},
      {"numbers cut off by a slash count as 0: w = 0", "1\n3 /\n", {0, 0, 0, 0}, ""},
  };
  for (const Case& c : cases) {
    Rig rig(c.input);
    rig.p->INPROB();
    const stripq::Strip& strip = rig.p->strip;
    // Errors here are reports, not stops: a refused group is passed over and reading goes on, and
    // error 2 still leaves nseg at 1 or 0. There is one more segment end than there are segments,
    // hence the - 1.
    ASSERT_EQ(strip.nseg, static_cast<int>(c.x.size()) - 1) << c.what;
    // Goes on past the last expected node to the end of the array, so a refused group that had
    // stored some of its nodes would be caught.
    for (int j = 1; j <= stripq::MXNODE + 1; ++j) {
      float expected = j <= static_cast<int>(c.x.size()) ? c.x[j - 1] : 0.0f;
      EXPECT_EQ(f(strip.xnode(j)), expected) << c.what << ", node " << j;
    }
    EXPECT_EQ(rig.text(), c.reports) << c.what;
  }
}

TEST(StripqInprob, TheHundredNodeLimit) {
  // 97 unit segments give 98 nodes at 0, 1, ..., 97; 3 more segments would make 101 nodes.
  Rig rig("1\n97 97.0\n3 1.0\n2 2.0\n1 1.0\n");
  // The group of 3 is refused as 1003, yet the group of 2 after it fits: 98 + 2 = 100 nodes, at 98
  // and 99. The last group would add node 101 and is refused as 1001, which leaves 99 segments.
  rig.p->INPROB();
  const stripq::Strip& strip = rig.p->strip;
  ASSERT_EQ(strip.nseg, 99);
  for (int j = 1; j <= 100; ++j) EXPECT_EQ(f(strip.xnode(j)), static_cast<float>(j - 1)) << j;
  EXPECT_EQ(f(strip.xnode(101)), 0.0f);
  EXPECT_EQ(rig.text(), report("INPROB", 1003) + report("INPROB", 1001));
}

// ---------------------------------------------------------------------------------------------------
// MKCOEF and the solve.

TEST(StripqMkcoef, TheCoefficientsAndChargesOfOneAndTwoSegments) {
  // Height 0.5.  One segment [0, 1]: d = e^-1.5, s = 1, r1 = sqrt 2, r2 = 1, a = ln(e^-1.5 / sqrt 2) / -2 pi
  // = 0.293891 and q = 1 / a = 3.40262.  Two segments [0, 0.5] and [0.5, 1]: the outer one carries more.
  // The last digits were derived by exact rational arithmetic under the suite's rounding rules
  // (derive_expected.py 0.5 1 1.0, and 0.5 2 1.0).
  struct Case {
    const char* input;
    std::vector<std::vector<float>> acoef;  // exactly
    std::vector<float> charges;             // exactly
    std::vector<std::vector<double>> acoef_approx;
    std::vector<double> charges_approx;
  };
  // The charges of the second case follow from its matrix: the determinant is 0.477125 * 0.378312
  // - 0.183234^2 = 0.146927, so q1 = (0.378312 - 0.183234) / 0.146927 = 1.32772 and q2 = (0.477125
  // - 0.183234) / 0.146927 = 2.00024.
  const Case cases[] = {
      {"0.5\n1 1.0\n", {{0.293890983f}}, {3.40262246f}, {{0.293891}}, {3.40262}},
      {"0.5\n2 1.0\n",
       {{0.477124691f, 0.183233708f}, {0.183233708f, 0.378312409f}},
       {1.32771993f, 2.00024343f},
       {{0.477125, 0.183234}, {0.183234, 0.378312}},
       {1.32772, 2.00024}},
  };
  for (const Case& c : cases) {
    Rig rig(c.input);
    rig.p->INPROB();
    rig.p->MKCOEF();
    const int n = rig.p->strip.nseg;
    ASSERT_EQ(n, static_cast<int>(c.charges.size())) << c.input;
    for (int i = 1; i <= n; ++i) {
      for (int j = 1; j <= n; ++j) {
        float a = f(rig.p->coefs.acoef(i, j));
        // The tolerance is half a unit of the sixth decimal, the last one given. If this check
        // holds and the exact one below fails, only the rounding has changed, not the formula.
        EXPECT_NEAR(a, c.acoef_approx[i - 1][j - 1], 5e-7) << c.input << " (" << i << "," << j << ")";
        EXPECT_EQ(a, c.acoef[i - 1][j - 1]) << c.input << " (" << i << "," << j << ")";
      }
    }
    // Needs a rig of its own: solve() starts with INPROB, and the first rig's input has already
    // been read.
    Rig solved(c.input);
    solved.solve();
    for (int i = 1; i <= n; ++i) {
      float q = f(solved.p->strip.qseg(i));
      EXPECT_NEAR(q, c.charges_approx[i - 1], 5e-6) << c.input << ", segment " << i;
      EXPECT_EQ(q, c.charges[i - 1]) << c.input << ", segment " << i;
    }
  }
}

TEST(StripqMkcoef, TheMatrixIsSymmetricBitForBit) {
  // The segment lengths differ from group to group: 0.08, about 0.047, about 0.011 and 0.001. Many
  // pairs therefore join segments of unequal length, where computing (i, j) and (j, i) separately
  // could round differently.
  Rig rig("0.37\n5 0.4\n7 0.33\n9 0.1\n13 0.013\n");
  rig.p->INPROB();
  rig.p->MKCOEF();
  const int n = rig.p->strip.nseg;
  ASSERT_EQ(n, 34);
  for (int i = 1; i <= n; ++i) {
    EXPECT_GT(f(rig.p->coefs.acoef(i, i)), 0.0f) << i;
    for (int j = 1; j < i; ++j) EXPECT_EQ(bits(rig.p->coefs.acoef(i, j)), bits(rig.p->coefs.acoef(j, i))) << i << "," << j;
  }
}

TEST(StripqMkcoef, ASegmentOfNoLengthIsReportedAndLeftOut) {
  // Segment 2 is [1, 1]: its row and column stay zero except where segment 3 writes them.
  Rig rig("0.5\n1 1.0\n1 0.0\n1 1.0\n");
  rig.p->INPROB();
  rig.p->MKCOEF();
  const auto& a = rig.p->coefs.acoef;
  EXPECT_EQ(rig.text(), report("MKCOEF", 2));
  EXPECT_EQ(f(a(2, 1)), 0.0f);
  EXPECT_EQ(f(a(1, 2)), 0.0f);
  // With a(2, 1) zero as well, elimination leaves this diagonal as pivot 2, still 0. A solve would
  // then divide by it, as one of the whole runs shows.
  EXPECT_EQ(f(a(2, 2)), 0.0f);
  EXPECT_NE(f(a(3, 2)), 0.0f);
  EXPECT_EQ(bits(a(3, 2)), bits(a(2, 3)));
  EXPECT_NE(f(a(3, 1)), 0.0f);
}

// Refining the segments, the total charge converges: each doubling changes it less than the one before,
// always in the same direction.
TEST(StripqSolve, TheTotalChargeConverges) {
  std::vector<double> totals;
  for (int n : {2, 4, 8, 16, 32, 64}) {
    Rig rig("0.5\n" + std::to_string(n) + " 1.0\n");
    rig.solve();
    // Summed in double, so that adding up to 64 singles does not blur the small changes compared
    // below.
    double t = 0;
    for (int i = 1; i <= n; ++i) t += f(rig.p->strip.qseg(i));
    totals.push_back(t);
  }
  // Starts at the third total, since comparing two successive changes takes three totals.
  for (std::size_t m = 2; m < totals.size(); ++m) {
    double before = totals[m - 1] - totals[m - 2];
    double now = totals[m] - totals[m - 1];
    EXPECT_LT(std::abs(now), std::abs(before)) << m;
    EXPECT_EQ(now < 0, before < 0) << m;
  }
}

// The charge crowds towards the edge: on equal segments the density rises from the centre outwards.
TEST(StripqSolve, TheDensityRisesTowardsTheEdge) {
  // 99 segments have 100 nodes, the most INPROB accepts.
  for (int n : {4, 16, 64, 99}) {
    Rig rig("0.5\n" + std::to_string(n) + " 1.0\n");
    rig.solve();
    const stripq::Strip& strip = rig.p->strip;
    // qseg holds charges, not densities, but the segments here have equal length, so both rise
    // together.
    for (int i = 1; i < n; ++i) EXPECT_LT(f(strip.qseg(i)), f(strip.qseg(i + 1))) << n << " segments, " << i;
  }
}

// ---------------------------------------------------------------------------------------------------
// Whole runs and OUTPUT.

TEST(StripqRun, WholeRuns) {
  struct Case {
    const char* what;
    const char* input;
    // 0 for a normal end, 1 for input that cannot be read, 2 for an arithmetic fault.
    int status;
    std::string out;
    std::string err;
  };
  // A density is the charge over the segment's length: with two segments 1.32772 / 0.5 = 2.65544
  // and 2.00024 / 0.5 = 4.00049. Each segment prints both its ends, so an inner node appears
  // twice. In the last case the ends are 0, 2, 0.5 and 1.5: segment 2 has length -1.5 and is only
  // reported, while [0, 2] and [0.5, 1.5] both have midpoint 1, which is what stops the run.
  const Case cases[] = {
      {"one segment: both ends at the density 3.40262, then the count and the total", "0.5\n1 1.0\n", 0,
       report("INPROB", 2) +
           "   1    0.000000    3.402623\r\n"
           "   2    1.000000    3.402623\r\n"
           "   1    3.402623\r\n",
       stop},
      {"two segments: the densities 2.65544 and 4.00049, node 2 on two lines, total 3.32796", "0.5\n2 1.0\n", 0,
       "   1    0.000000    2.655440\r\n"
       "   2    0.500000    2.655440\r\n"
       "   2    0.500000    4.000487\r\n"
       "   3    1.000000    4.000487\r\n"
       "   2    3.327963\r\n",
       stop},
      {"no segment: nothing is solved; the last line holds 0 and 0.0", "0.5\n", 0,
       report("INPROB", 2) + "   0    0.000000\r\n", stop},
      {"no input at all", "", 1, "", "stripq: input ended at once where more numbers were needed\n"},
      {"a letter for the height", "x\n", 1, "", "stripq: input line 1: \"x\" is not a real number\n"},
      {"a real where k belongs", "0.5\n2.5 1.0\n", 1, "", "stripq: input line 2: \"2.5\" is not an integer\n"},
      {"a zero height divides by zero in the first self term", "0\n1 1.0\n", 2, report("INPROB", 2),
       "stripq: arithmetic fault in MKCOEF: division by zero (the height is 0)\n"},
      {"a segment of no length leaves a zero pivot, which is divided by", "0.5\n1 1.0\n1 0.0\n1 1.0\n", 2,
       report("MKCOEF", 2) + report("CHLSKY", 2),
       "stripq: arithmetic fault in FWDSUB: division by zero (pivot 2 was 0.0: the matrix is singular; segment 2 has "
       "no positive length, so MKCOEF left it out)\n"},
      {"segments 1 and 3 share their midpoint: the logarithm of zero", "0.5\n1 2.0\n1 -1.5\n1 1.0\n", 2,
       report("MKCOEF", 2),
       "stripq: arithmetic fault in MKCOEF: logarithm of zero or of a negative number (segments 1 and 3 have the same "
       "midpoint)\n"},
  };
  for (const Case& c : cases) {
    Result r = run_stripq(c.input);
    EXPECT_EQ(r.status, c.status) << c.what;
    // Reports written before a fault still reach standard output, so the faulting cases expect
    // them here and the diagnostic in err.
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
  }
}

TEST(StripqRun, TheShippedExamples) {
  // Every digit derived by exact rational arithmetic under the suite's rounding rules
  // (derive_expected.py 1.0 4 0.25 4 0.15 4 0.07 4 0.03, and 1.0 6 1.0 6 0.6 6 0.3 6 0.1).
  for (const char* name : {"ratio1", "ratio4"}) {
    // Input and expected output live in different folders, so a changed example needs its
    // .expected file derived again.
    Result r = run_stripq(example(std::string(name) + ".in"));
    EXPECT_EQ(r.status, 0) << name;
    EXPECT_EQ(r.out, golden(std::string(name) + ".expected")) << name;
    EXPECT_EQ(r.err, stop) << name;
  }
}

TEST(StripqRun, OutputThatCannotBeWrittenIsReported) {
  fc::MemorySource in("0.5\n2 1.0\n");
  FailingSink out;
  fc::StringSink err;
  int status = fc::run("stripq", stripq::main_routine, in, out, fc::OutputMode::file, err);
  EXPECT_EQ(status, 3);
  // The whole of standard error: the usual STOP record does not appear when output fails.
  EXPECT_EQ(err.data, "stripq: standard output could not be written\n");
}

TEST(StripqOutput, AWriteThatFailsEndsTheReport) {
  // Segment 2 is [1, 1]: its density divides by zero.  With output that works the report gets there;
  // once output has failed, OUTPUT stops after its first line.
  for (bool failing : {false, true}) {
    fc::MemorySource in("");
    FailingSink full;
    fc::StringSink sink;
    // The cast gives both branches the type ByteSink; two different sink classes have no common
    // type, and the conditional would not compile.
    fc::Output output(failing ? static_cast<fc::ByteSink&>(full) : sink, fc::OutputMode::file);
    fc::Console con("stripq", in, output);
    auto p = std::make_unique<stripq::Program>(con);
    // The records are filled by hand in place of INPROB and the solve. Node 1 is left at its
    // initial 0, so segment 1 is [0, 1] with density 1 / 1 = 1.
    p->strip.nseg = 2;
    p->strip.xnode(2) = 1.0_r;
    p->strip.xnode(3) = 1.0_r;
    p->strip.qseg(1) = 1.0_r;
    p->strip.qseg(2) = 1.0_r;
    if (failing) {
      // The sink refuses bytes only when they reach it, so this record and the flush make the
      // failure known before OUTPUT starts.
      con.write("(1x, i3)", 1);
      ASSERT_FALSE(output.flush());
      // Not throwing is the evidence that OUTPUT returned before it reached the division for
      // segment 2.
      EXPECT_NO_THROW(p->OUTPUT());
    } else {
      try {
        p->OUTPUT();
        ADD_FAILURE() << "the density of segment 2 divides by zero";
      } catch (const fc::Fatal& fatal) {
        EXPECT_EQ(fatal.kind(), fc::FatalKind::arithmetic);
      }
      output.flush();
      // Both lines of segment 1 and nothing of segment 2: its density is computed before its first
      // line is written.
      EXPECT_EQ(sink.data, "   1    0.000000    1.000000\r\n   2    1.000000    1.000000\r\n");
    }
  }
}

}  // namespace

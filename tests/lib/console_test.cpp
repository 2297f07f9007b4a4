/*
 * Runs small main routines through fc::run with input held in memory, and checks the exit status,
 * the exact bytes on standard output and the exact text on the error stream. A routine gets a
 * Console, through which it reads, writes, notes a doubt about its solution or ends the run, and
 * fc::run turns the way it ended into status and messages. Output is expected in one of two
 * shapes, for a file or for a terminal, so the same record is compared against different bytes.
 * Later tests use the same path for list reads, formatted writes, the reuse of parsed formats and
 * ERRMSG reports; only fc::edited is checked without a run.
 */
#include "console.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "errmsg.h"
#include "matrix.h"

namespace {

using fc::Real;
using namespace fc::literals;

struct Result {
  int status;
  std::string out;
  std::string err;
};

// The sinks live only for this call, so their texts are handed back in the Result after fc::run
// has returned, when the buffered output has been passed on.
Result run_main(fc::MainRoutine routine, std::string_view input, fc::OutputMode mode = fc::OutputMode::file) {
  fc::MemorySource in(input);
  fc::StringSink out, err;
  int status = fc::run("probe", routine, in, out, mode, err);
  return {status, out.data, err.data};
}

// A sink that accepts a given number of writes and then fails, like a disk that fills up.
class FailingSink : public fc::ByteSink {
 public:
  // Any write with bytes in it is refused, from the first one on; an empty write succeeds, so
  // passing on nothing does not count as an output failure.
  bool write(std::string_view bytes) override {
    if (bytes.empty()) return true;
    return false;
  }
};

// Makes a record of 16 characters: 7 and 0.5 give one blank, "  7", two blanks and "   0.50000".
// The leading blank matters, since file mode keeps it as text while terminal mode takes it as the
// order to start a new line.
constexpr std::string_view pair_format = "(1x, i3, 2x, f10.5)";

TEST(Run, NormalEndWritesTheEndMessage) {
  // The end message goes to the error stream, so the output holds the record and nothing else.
  Result r = run_main([](fc::Console& con) { con.write(pair_format, 7, 0.5_r); }, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "   7     0.50000\r\n");
  EXPECT_EQ(r.err, "\r\nSTOP \r\n");
}

TEST(Run, FatalErrorsKeepTheOutputAndSayWhatHappened) {
  struct Case {
    const char* what;
    fc::MainRoutine routine;
    std::string_view input;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {"input conversion error",
       [](fc::Console& con) {
         std::int32_t n = 0;
         con.write(pair_format, 1, 1.0_r);
         con.read_or_fail(n);
         con.read_or_fail(n);
       },
       "5\n2.\n", 1, "probe: input line 2: \"2.\" is not an integer\n"},
      {"end of input where the read has no end action",
       [](fc::Console& con) {
         Real a, b;
         con.write(pair_format, 1, 1.0_r);
         con.read_or_fail(a, b);
         con.read_or_fail(a, b);
       },
       "1 2\n3\n", 1, "probe: input ended after line 2 where more numbers were needed\n"},
      {"arithmetic fault",
       [](fc::Console& con) {
         Real zero;
         con.write(pair_format, 1, 1.0_r);
         // The division ends the routine here, so the record numbered 2 is never written and the
         // expected output stays the same as in the other cases.
         Real q = 1.0_r / zero;
         con.write(pair_format, 2, q);
       },
       "", 2, "probe: arithmetic fault: division by zero\n"},
      {"refused input",
       [](fc::Console& con) {
         con.write(pair_format, 1, 1.0_r);
         fc::fail(fc::Fatal(fc::FatalKind::input, "input line 9: more than 50 nodes"));
       },
       "", 1, "probe: input line 9: more than 50 nodes\n"},
      {"internal fault",
       [](fc::Console& con) {
         fc::Vec<Real, 3> v;
         con.write(pair_format, 1, 1.0_r);
         // Indexes run from 1 to 3, so 4 is refused at the access, and the run reports that as an
         // internal fault with its own status.
         v(4) = 1.0_r;
       },
       "", fc::internal_fault_status, "probe: internal fault: index 4 outside 1..3\n"},
  };
  for (const Case& c : cases) {
    Result r = run_main(c.routine, c.input);
    EXPECT_EQ(r.status, c.status) << c.what;
    // One expectation serves all the cases: the record written before the error must still come
    // out. The error text is compared whole, so a STOP message after a fatal error would fail the
    // test too.
    EXPECT_EQ(r.out, "   1     1.00000\r\n") << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
  }
}

TEST(Run, ADiagnosticInTerminalModeEndsTheOpenLineFirst) {
  Result r = run_main(
      [](fc::Console& con) {
        // In terminal mode the line break comes before the text and none follows, which leaves the
        // line open; the diagnostic therefore has to begin with a break of its own.
        con.write(pair_format, 1, 1.0_r);
        con.end_of_input();
      },
      "", fc::OutputMode::terminal);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "\r\n  1     1.00000");
  EXPECT_EQ(r.err, "\r\nprobe: input ended at once where more numbers were needed\n");
}

TEST(Run, OutputThatCannotBeWrittenIsNeverANormalEnd) {
  fc::MemorySource in("");
  FailingSink out;
  fc::StringSink err;
  bool write_result = true;
  // A static can be used inside the lambda without a capture. It points at a local of this test,
  // so it must not be used after the test returns.
  static bool* seen = nullptr;
  seen = &write_result;
  int status = fc::run(
      "probe",
      [](fc::Console& con) {
        // The failure shows once the buffered records reach the sink.
        for (int i = 0; i < 1000; ++i) *seen = con.write(pair_format, i, 1.0_r);
      },
      in, out, fc::OutputMode::file, err);
  EXPECT_EQ(status, 3);
  EXPECT_FALSE(write_result);
  EXPECT_EQ(err.data, "probe: standard output could not be written\n");
}

TEST(Run, OutputFailureAfterAFatalErrorIsMentionedToo) {
  fc::MemorySource in("");
  FailingSink out;
  fc::StringSink err;
  int status = fc::run(
      "probe", [](fc::Console& con) { con.end_of_input(); }, in, out, fc::OutputMode::file, err);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(err.data, "probe: input ended at once where more numbers were needed\n");
}

// A normal end with a solution not to be trusted: the output as it stands, the cause on one line before
// the end message, and a status of its own; causes said twice join on that line.  A fatal error keeps its
// own status.
TEST(Run, ASolutionNotToBeTrustedHasItsOwnStatusAndSaysWhy) {
  const struct Case {
    const char* what;
    fc::MainRoutine routine;
    fc::OutputMode mode;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {"one cause",
       [](fc::Console& con) {
         con.write(pair_format, 1, 1.0_r);
         con.distrust("the pivot of node 6 lost all its significant digits; check the mesh");
       },
       fc::OutputMode::file, fc::untrustworthy_status, "   1     1.00000\r\n",
       "probe: the solution is not to be trusted: the pivot of node 6 lost all its significant digits; check the "
       "mesh\n\r\nSTOP \r\n"},
      {"two causes",
       [](fc::Console& con) {
         // A doubt does not stop the routine: the write after it still comes out, and the two
         // causes join in the order they were given.
         con.distrust("first");
         con.write(pair_format, 1, 1.0_r);
         con.distrust("second");
       },
       fc::OutputMode::file, fc::untrustworthy_status, "   1     1.00000\r\n",
       "probe: the solution is not to be trusted: first; and second\n\r\nSTOP \r\n"},
      {"terminal mode",
       [](fc::Console& con) {
         con.write(pair_format, 1, 1.0_r);
         con.distrust("why");
       },
       fc::OutputMode::terminal, fc::untrustworthy_status, "\r\n  1     1.00000",
       "\r\nprobe: the solution is not to be trusted: why\n\r\nSTOP \r\n"},
      {"a fatal error after it",
       [](fc::Console& con) {
         con.write(pair_format, 1, 1.0_r);
         con.distrust("why");
         // The fatal error replaces the normal end, so neither the doubt nor the STOP message
         // appears.
         con.end_of_input();
       },
       fc::OutputMode::file, 1, "   1     1.00000\r\n", "probe: input ended at once where more numbers were needed\n"},
  };
  for (const Case& c : cases) {
    Result r = run_main(c.routine, "", c.mode);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
  }
  // A status of its own among those of the suite.
  for (int other : {0, 1, 2, 3, 4, fc::internal_fault_status, fc::usage_status}) EXPECT_NE(fc::untrustworthy_status, other);
}

TEST(Run, AnOutputFailureOutranksADoubtAndMentionsIt) {
  fc::MemorySource in("");
  FailingSink out;
  fc::StringSink err;
  int status = fc::run(
      "probe",
      [](fc::Console& con) {
        con.write(pair_format, 1, 1.0_r);
        // The routine itself ends normally, but the refused output decides the status; the doubt
        // survives only in the parentheses of that message, and there is no STOP.
        con.distrust("why");
      },
      in, out, fc::OutputMode::file, err);
  EXPECT_EQ(status, 3);
  EXPECT_EQ(err.data, "probe: standard output could not be written (and the solution is not to be trusted: why)\n");
}

TEST(Edited, AValueAsItsFormatShowsIt) {
  // The 1p scale puts one digit before the point, so 0.0327 becomes 3.27E-02 and fills the width
  // of eight. Where the width is larger than needed, as in f6.3, the leading blank is kept.
  EXPECT_EQ(fc::edited("(1p e8.2)", 0.0327_r), "3.27E-02");
  EXPECT_EQ(fc::edited("(1p e8.2)", 1.0e-5_r), "1.00E-05");
  EXPECT_EQ(fc::edited("(f6.3)", 0.5_r), " 0.500");
}

TEST(ReadStatements, RealItemsKeepTheirContentsOnNullValues) {
  Result r = run_main(
      [](fc::Console& con) {
        Real a = 7.0_r, b = 8.0_r, c = 9.0_r;
        std::int32_t n = 4;
        // "1.5-3" is 1.5e-3 with the exponent letter left out, the empty place between the commas
        // leaves b at 8, and "extra" is dropped because the next read starts on a new line.
        EXPECT_TRUE(con.read(a, b, c));
        EXPECT_EQ(a.to_float(), 1.5e-3f);
        EXPECT_EQ(b.to_float(), 8.0f);
        EXPECT_EQ(c.to_float(), 3.0f);
        EXPECT_TRUE(con.read(n, a));  // a slash leaves a
        EXPECT_EQ(n, 5);
        EXPECT_EQ(a.to_float(), 1.5e-3f);
        // Items are stored as they are met, so n already holds 6 when the read fails for want of a
        // value for a. A failed read only returns false, which is why the run still ends with
        // status 0.
        EXPECT_FALSE(con.read(n, a));  // the input ends after n
        EXPECT_EQ(n, 6);
        EXPECT_FALSE(con.read(n));
      },
      "1.5-3,,3 extra\n5 /\n6\n");
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST(ReadStatements, AnItemCountReadInTheSameStatement) {
  Result r = run_main(
      [](fc::Console& con) {
        std::int32_t nn = 0, node[4] = {};
        Real s;
        {
          // The statement takes items across line ends: 3, 0.25, 7 and 8 from the first line, 9
          // from the second. It must end with this block, so that the rest of the second line, 10
          // and 11, is dropped and the next read starts at 42.
          fc::ReadStatement st(con.reader());
          ASSERT_TRUE(st.item(nn));
          ASSERT_TRUE(st.item(s));
          for (int i = 0; i < nn; ++i) ASSERT_TRUE(st.item(node[i]));
        }
        EXPECT_EQ(nn, 3);
        EXPECT_EQ(s.to_float(), 0.25f);
        EXPECT_EQ(node[2], 9);
        EXPECT_EQ(node[3], 0);
        std::int32_t next = 0;
        EXPECT_TRUE(con.read(next));
        EXPECT_EQ(next, 42);
      },
      "3 0.25 7 8\n9 10 11\n42\n");
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST(WriteStatements, ATableAsOneStatement) {
  Result r = run_main(
      [](fc::Console& con) {
        con.write_list("(1x, 'table' / (1x, i3, f10.5))", [](fc::Statement& st) {
          // The list is longer than the format, so after each pair the format goes back to its
          // inner group and starts a new record; the heading is not repeated.
          for (int i = 1; i <= 3; ++i) st << i << fc::real(i) / 4.0_r;
        });
      },
      "");
  EXPECT_EQ(r.out, " table\r\n   1   0.25000\r\n   2   0.50000\r\n   3   0.75000\r\n");
}

// A fault while the list is formed ends the run: the records the statement completed stay, the one it
// was building is lost.
TEST(WriteStatements, AFaultInTheListLosesOnlyTheRecordBeingBuilt) {
  Result r = run_main(
      [](fc::Console& con) {
        con.write_list("(1x, 'table' / (1x, i3, f10.5))", [](fc::Statement& st) {
          // i = 1 gives 1 / 1 and completes its record; i = 2 divides by zero, so the record begun
          // for 2 is lost and i = 3 is never reached.
          for (int i = 1; i <= 3; ++i) st << i << 1.0_r / fc::real(2 - i);
        });
      },
      "");
  EXPECT_EQ(r.out, " table\r\n   1   1.00000\r\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "probe: arithmetic fault: division by zero\n");
}

TEST(WriteStatements, EachTextIsParsedOnceAndTheSameTextGivesTheSameFormat) {
  Result r = run_main(
      [](fc::Console& con) {
        const fc::Format& first = con.format(pair_format);
        // The string is a temporary copy at another address, so the same Format can only be found
        // by comparing the text itself.
        EXPECT_EQ(&first, &con.format(std::string(pair_format)));
        EXPECT_NE(&first, &con.format("(1x, i3)"));
      },
      "");
  EXPECT_EQ(r.status, 0);
}

TEST(Errmsg, TwoReportsAreFourRecords) {
  Result r = run_main(
      [](fc::Console& con) {
        // Each call gives two records, a blank one and the message. The name is set right in six
        // columns, so VAPX gets two blanks before it, and the number in five, so 123456 does not
        // fit and shows as five asterisks.
        fc::ERRMSG(con, "MESHIN", 3);
        fc::ERRMSG(con, "VAPX", 1);
        fc::ERRMSG(con, "TRIELM", 2007);
        fc::ERRMSG(con, "CHLSKY", 0);
        fc::ERRMSG(con, "OUTPUT", 12345);
        fc::ERRMSG(con, "INPROB", 123456);
      },
      "");
  EXPECT_EQ(r.out,
            " \r\n Error  in  routine MESHIN, error number     3\r\n"
            " \r\n Error  in  routine   VAPX, error number     1\r\n"
            " \r\n Error  in  routine TRIELM, error number  2007\r\n"
            " \r\n Error  in  routine CHLSKY, error number     0\r\n"
            " \r\n Error  in  routine OUTPUT, error number 12345\r\n"
            " \r\n Error  in  routine INPROB, error number *****\r\n");
}

}  // namespace

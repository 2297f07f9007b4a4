// RDUNIV: the universal matrix files, their records, and the files that are missing, unreadable or wrong.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "harness.h"
#include "hiorder.h"
#include "hiorder_common.h"
#include "hiordtri.h"
#include "installed_copies.h"

namespace {

using fc::Real;
using namespace fc::literals;
namespace fs = std::filesystem;

const char* const file_names[] = {"QTRIA1.DAT", "TTRIA1.DAT", "QTRIA2.DAT", "TTRIA2.DAT",
                                  "QTRIA3.DAT", "TTRIA3.DAT", "QTRIA4.DAT", "TTRIA4.DAT"};

// The eight files in the scratch directory: each with no entries unless given.
void write_files(const fs::path& dir, const std::map<std::string, std::string>& contents) {
  for (const char* name : file_names) {
    const auto it = contents.find(name);
    std::ofstream(dir / name, std::ios::binary) << (it == contents.end() ? std::string("8 0\n") : it->second);
  }
}

struct Loaded {
  harness::Result run;
  hiorder::Unimat unimat;
};

Loaded rduniv(const fs::path& dir) {
  harness::InDirectory in(dir);
  Loaded l{};
  l.run = harness::run_body("", [&l](fc::Console& con) {
    auto p = std::make_unique<hiorder::Solver>(con, 1.0e30_r);
    try {
      p->RDUNIV();
    } catch (...) {
      l.unimat = p->unimat;
      throw;
    }
    l.unimat = p->unimat;
  });
  return l;
}

float f(Real r) { return r.to_float(); }

TEST(HiorderRduniv, EntryRecords) {
  harness::ScratchDir dir;
  write_files(dir.path(), {
                              // (2, 1) and (1, 2) share a position: the later record wins.
                              {"QTRIA1.DAT", "1 3\n2 1 2 0.25\n1 2 2 0.75\n3 3 6 -0.5\n"},
                              // Values after the fourth are ignored; a record may run over two lines.
                              {"TTRIA1.DAT", "1 2\n1 1 1 0.125 99 99\n3\n2 5 4.0\n"},
                              // A header of m = 0 or below reads no record.
                              {"QTRIA2.DAT", "2 0\n1 1 1 7.0\n"},
                              {"TTRIA2.DAT", "2 -3\n1 1 1 7.0\n"},
                              // The last position of order 4; anything after the m-th record is not read.
                              {"TTRIA4.DAT", "4 1\n15 15 120 2.5\nthis is not read\n"},
                          });
  const Loaded l = rduniv(dir.path());
  ASSERT_EQ(l.run.status, 0) << l.run.err;
  auto u = l.unimat;
  EXPECT_EQ(f(u.qtria1(2)), 0.75f);
  EXPECT_EQ(f(u.qtria1(6)), -0.5f);
  EXPECT_EQ(f(u.qtria1(1)), 0.0f);
  EXPECT_EQ(f(u.ttria1(1)), 0.125f);
  EXPECT_EQ(f(u.ttria1(5)), 4.0f);
  EXPECT_EQ(f(u.qtria2(1)), 0.0f);
  EXPECT_EQ(f(u.ttria2(1)), 0.0f);
  EXPECT_EQ(f(u.ttria4(120)), 2.5f);
  EXPECT_EQ(l.run.out, "");
}

// The value is read in double precision and rounded to single, halves away from zero: 1 + 2^-24 lies
// halfway between 1 and 1 + 2^-23 and goes up; 0.1 goes to the nearest single; a double-precision
// exponent letter is accepted.
TEST(HiorderRduniv, ValuesAreRoundedFromDoubleToSingle) {
  harness::ScratchDir dir;
  write_files(dir.path(), {{"QTRIA3.DAT",
                            "3 5\n1 1 1 1.000000059604644775390625\n2 1 2 -1.000000059604644775390625\n"
                            "2 2 3 0.1\n3 1 4 1.0000000596046448\n3 2 5 2.5D-1\n"}});
  const Loaded l = rduniv(dir.path());
  ASSERT_EQ(l.run.status, 0) << l.run.err;
  auto u = l.unimat;
  EXPECT_EQ(f(u.qtria3(1)), 1.00000012f);
  EXPECT_EQ(f(u.qtria3(2)), -1.00000012f);
  EXPECT_EQ(f(u.qtria3(3)), 0.1f);
  EXPECT_EQ(f(u.qtria3(4)), 1.00000012f);
  EXPECT_EQ(f(u.qtria3(5)), 0.25f);
}

TEST(HiorderRduniv, FilesThatEndTheRun) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> contents;
    std::string err;
  };
  const Case cases[] = {
      {"an index beyond the matrix", {{"QTRIA2.DAT", "2 2\n1 1 1 0.5\n7 1 0 0.5\n"}},
       "hiorder: data file QTRIA2.DAT line 3: entry (7, 1) outside the 6 by 6 matrix\n"},
      {"an index of 0", {{"TTRIA1.DAT", "1 1\n\n2 0 2 0.5\n"}},
       "hiorder: data file TTRIA1.DAT line 3: entry (2, 0) outside the 3 by 3 matrix\n"},
      {"a negative index", {{"TTRIA4.DAT", "4 1\n-1 3 0 0.5\n"}},
       "hiorder: data file TTRIA4.DAT line 2: entry (-1, 3) outside the 15 by 15 matrix\n"},
      {"fewer records than the header says", {{"QTRIA1.DAT", "1 3\n1 1 1 0.5\n2 2 3 0.5\n"}},
       "hiorder: data file QTRIA1.DAT ended after line 3 where entry record 3 of 3 was needed\n"},
      {"an empty file", {{"TTRIA3.DAT", ""}},
       "hiorder: data file TTRIA3.DAT ended at once where the header record was needed\n"},
      {"a header of one number", {{"QTRIA4.DAT", "4\n"}},
       "hiorder: data file QTRIA4.DAT ended after line 1 where the header record was needed\n"},
      {"a value beyond the single range", {{"QTRIA1.DAT", "1 1\n1 1 1 1.0e39\n"}},
       "hiorder: data file QTRIA1.DAT line 2: value beyond the single-precision range\n"},
  };
  for (const Case& c : cases) {
    harness::ScratchDir dir;
    write_files(dir.path(), c.contents);
    const Loaded l = rduniv(dir.path());
    EXPECT_EQ(l.run.status, 4) << c.what;
    EXPECT_EQ(l.run.err, c.err) << c.what;
    EXPECT_EQ(l.run.out, "") << c.what;
  }
}

TEST(HiorderRduniv, ARecordThatIsNoNumbersNamesTheFileAndTheLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"1 2\n1 1 1 0.5\n2 x 2 0.5\n", "hiorder: data file QTRIA1.DAT line 3: "},
      {"1 1\n1 1 1 0.5e\n", "hiorder: data file QTRIA1.DAT line 2: "},
      {"1 1.5\n", "hiorder: data file QTRIA1.DAT line 1: "},
  };
  for (const auto& [text, start] : cases) {
    harness::ScratchDir dir;
    write_files(dir.path(), {{"QTRIA1.DAT", text}});
    const Loaded l = rduniv(dir.path());
    EXPECT_EQ(l.run.status, 4) << text;
    EXPECT_EQ(l.run.err.rfind(start, 0), 0u) << text << " gave " << l.run.err;
  }
}

// The files before the missing one are read, the missing one is not created, and nothing after it is read.
TEST(HiorderRduniv, AMissingFileIsNeverCreated) {
  harness::ScratchDir dir;
  write_files(dir.path(), {{"QTRIA2.DAT", "2 1\n1 1 1 0.5\n"}, {"TTRIA3.DAT", "3 1\n1 1 1 0.5\n"}});
  fs::remove(dir.path() / "QTRIA3.DAT");
  const Loaded l = rduniv(dir.path());
  EXPECT_EQ(l.run.status, 4);
  EXPECT_EQ(l.run.err, "hiorder: data file QTRIA3.DAT is missing from the current directory" INSTALLED_COPIES "\n");
  EXPECT_FALSE(fs::exists(dir.path() / "QTRIA3.DAT"));
  EXPECT_EQ(f(l.unimat.qtria2(1)), 0.5f);
  EXPECT_EQ(f(l.unimat.ttria3(1)), 0.0f);
}

TEST(HiorderRduniv, AFileThatCannotBeReadEndsTheRun) {
  harness::ScratchDir dir;
  write_files(dir.path(), {});
  fs::remove(dir.path() / "TTRIA2.DAT");
  fs::create_directory(dir.path() / "TTRIA2.DAT");
  const Loaded l = rduniv(dir.path());
  EXPECT_EQ(l.run.status, 4);
  EXPECT_EQ(l.run.err, "hiorder: data file TTRIA2.DAT cannot be read\n");
}

// Both programs load the files before they read any problem input, and end there.
TEST(HiorderRduniv, BothProgramsStopBeforeTheProblemIsRead) {
  struct Case {
    const char* program;
    fc::MainRoutine routine;
  };
  const Case cases[] = {{"hiorder", hiorder::main_routine}, {"hiordtri", hiordtri::main_routine}};
  for (const Case& c : cases) {
    harness::ScratchDir dir;
    write_files(dir.path(), {});
    fs::remove(dir.path() / "TTRIA4.DAT");
    harness::InDirectory in(dir.path());
    // Input that would be refused at once, were it read.
    const harness::Result r = harness::run(c.program, c.routine, "x\n");
    EXPECT_EQ(r.status, 4) << c.program;
    EXPECT_EQ(r.out, "") << c.program;
    EXPECT_EQ(r.err, std::string(c.program) +
                         ": data file TTRIA4.DAT is missing from the current directory" INSTALLED_COPIES "\n");
    EXPECT_FALSE(fs::exists("TTRIA4.DAT")) << c.program;
  }
}

}  // namespace

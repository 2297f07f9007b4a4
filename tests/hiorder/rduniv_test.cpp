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

namespace {

using fc::Real;
using namespace fc::literals;
namespace fs = std::filesystem;

const char* const file_names[] = {"QTRIA1.DAT", "TTRIA1.DAT", "QTRIA2.DAT", "TTRIA2.DAT",
                                  "QTRIA3.DAT", "TTRIA3.DAT", "QTRIA4.DAT", "TTRIA4.DAT"};

// A file of the given order whose header counts a record for each entry of its matrix and then the
// `more` records given: each entry first set to 0 by a record of its own (as the real files list every
// entry), then the records under test, which overwrite them.
std::string filled(int order, const std::string& records, int more) {
  const int n = (order + 1) * (order + 2) / 2;
  std::string text = std::to_string(order) + " " + std::to_string(n * (n + 1) / 2 + more) + "\n";
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= i; ++j) text += std::to_string(i) + " " + std::to_string(j) + " 0 0.0\n";
  }
  return text + records;
}

// The eight files in the directory: the committed ones unless given.
void write_files(const fs::path& dir, const std::map<std::string, std::string>& contents) {
  for (const char* name : file_names) {
    const auto it = contents.find(name);
    if (it == contents.end()) {
      fs::copy_file(harness::data_dir() / name, dir / name);
    } else {
      std::ofstream(dir / name, std::ios::binary) << it->second;
    }
  }
}

struct Loaded {
  harness::Result run;
  hiorder::Unimat unimat;
};

// RDUNIV in dir, with `installed` as the data folder for the files that dir lacks.
Loaded rduniv(const fs::path& dir, const fs::path& installed = "/nonexistent-data-folder") {
  harness::InDirectory in(dir);
  Loaded l{};
  l.run = harness::run_body("", [&l, &installed](fc::Console& con) {
    auto p = std::make_unique<hiorder::Common>(con, 1.0e30_r);
    p->data_dir = installed.string();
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
                              {"QTRIA1.DAT", filled(1, "2 1 2 0.25\n1 2 2 0.75\n3 3 6 -0.5\n", 3)},
                              // Values after the fourth are ignored; a record may run over two lines.
                              {"TTRIA1.DAT", filled(1, "1 1 1 0.125 99 99\n3\n2 5 4.0\n", 2)},
                              // The last position of order 4; anything after the m-th record is not read.
                              {"TTRIA4.DAT", filled(4, "15 15 120 2.5\nthis is not read\n", 1)},
                          });
  const Loaded l = rduniv(dir.path());
  ASSERT_EQ(l.run.status, 0) << l.run.err;
  auto u = l.unimat;
  EXPECT_EQ(f(u.qtria1(2)), 0.75f);
  EXPECT_EQ(f(u.qtria1(6)), -0.5f);
  EXPECT_EQ(f(u.qtria1(1)), 0.0f);
  EXPECT_EQ(f(u.ttria1(1)), 0.125f);
  EXPECT_EQ(f(u.ttria1(5)), 4.0f);
  EXPECT_EQ(f(u.ttria4(120)), 2.5f);
  EXPECT_EQ(l.run.out, "");
}

// The value is read in double precision and rounded to single, halves away from zero: 1 + 2^-24 lies
// halfway between 1 and 1 + 2^-23 and goes up; 0.1 goes to the nearest single; a double-precision
// exponent letter is accepted.
TEST(HiorderRduniv, ValuesAreRoundedFromDoubleToSingle) {
  harness::ScratchDir dir;
  write_files(dir.path(), {{"QTRIA3.DAT",
                            filled(3,
                                   "1 1 1 1.000000059604644775390625\n2 1 2 -1.000000059604644775390625\n"
                                   "2 2 3 0.1\n3 1 4 1.0000000596046448\n3 2 5 2.5D-1\n",
                                   5)}});
  const Loaded l = rduniv(dir.path());
  ASSERT_EQ(l.run.status, 0) << l.run.err;
  auto u = l.unimat;
  EXPECT_EQ(f(u.qtria3(1)), 1.00000012f);
  EXPECT_EQ(f(u.qtria3(2)), -1.00000012f);
  EXPECT_EQ(f(u.qtria3(3)), 0.1f);
  EXPECT_EQ(f(u.qtria3(4)), 1.00000012f);
  EXPECT_EQ(f(u.qtria3(5)), 0.25f);
}

// Every file must set every entry of its matrix: a header that counts fewer records than the matrix has
// entries is refused before any record is read, and a file whose records leave an entry unset after
// they are all read.  Otherwise the elements of that order would get matrices with zeros in them, and
// the run end in a fault blamed on the mesh.
TEST(HiorderRduniv, FilesThatEndTheRun) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> contents;
    std::string err;
  };
  std::string all_first_entry;  // six records, all for (1, 1)
  for (int r = 0; r < 6; ++r) all_first_entry += "1 1 1 0.5\n";
  const Case cases[] = {
      {"an index beyond the matrix", {{"QTRIA2.DAT", "2 21\n1 1 1 0.5\n7 1 0 0.5\n"}},
       "hiorder: data file QTRIA2.DAT line 3: entry (7, 1) outside the 6 by 6 matrix\n"},
      {"an index of 0", {{"TTRIA1.DAT", "1 6\n\n2 0 2 0.5\n"}},
       "hiorder: data file TTRIA1.DAT line 3: entry (2, 0) outside the 3 by 3 matrix\n"},
      {"a negative index", {{"TTRIA4.DAT", "4 120\n-1 3 0 0.5\n"}},
       "hiorder: data file TTRIA4.DAT line 2: entry (-1, 3) outside the 15 by 15 matrix\n"},
      {"fewer records than the header says", {{"QTRIA1.DAT", "1 6\n1 1 1 0.5\n2 2 3 0.5\n"}},
       "hiorder: data file QTRIA1.DAT ended after line 3 where entry record 3 of 6 was needed\n"},
      {"an empty file", {{"TTRIA3.DAT", ""}},
       "hiorder: data file TTRIA3.DAT ended at once where the header record was needed\n"},
      {"a header of one number", {{"QTRIA4.DAT", "4\n"}},
       "hiorder: data file QTRIA4.DAT ended after line 1 where the header record was needed\n"},
      {"a value beyond the single range", {{"QTRIA1.DAT", "1 6\n1 1 1 1.0e39\n"}},
       "hiorder: data file QTRIA1.DAT line 2: value beyond the single-precision range\n"},
      {"a negative count", {{"QTRIA2.DAT", "2 -5\n1 1 1 7.0\n"}},
       "hiorder: data file QTRIA2.DAT line 1: the header counts -5 entry records, fewer than the 21 entries "
       "of the matrix of order 2\n"},
      {"no records", {{"TTRIA2.DAT", "2 0\n"}},
       "hiorder: data file TTRIA2.DAT line 1: the header counts 0 entry records, fewer than the 21 entries "
       "of the matrix of order 2\n"},
      {"one record fewer than the entries", {{"TTRIA4.DAT", filled(4, "", 0).replace(0, 5, "4 119")}},
       "hiorder: data file TTRIA4.DAT line 1: the header counts 119 entry records, fewer than the 120 "
       "entries of the matrix of order 4\n"},
      {"records enough, an entry unset", {{"QTRIA1.DAT", "1 6\n" + all_first_entry}},
       "hiorder: data file QTRIA1.DAT sets no value for entry (2, 1) of the matrix of order 1\n"},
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
      {"1 6\n1 1 1 0.5\n2 x 2 0.5\n", "hiorder: data file QTRIA1.DAT line 3: "},
      {"1 6\n1 1 1 0.5e\n", "hiorder: data file QTRIA1.DAT line 2: "},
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

// A file that the current directory lacks is read from the data folder, the others from the current
// directory; a file in neither ends the run, naming both, after the files before it were read.  No file
// is created in either place.
TEST(HiorderRduniv, AFileNotHereIsReadFromTheDataFolder) {
  harness::ScratchDir scratch;
  const fs::path here = scratch.path() / "here";
  const fs::path installed = scratch.path() / "installed";
  fs::create_directories(here);
  fs::create_directories(installed);
  write_files(here, {{"QTRIA2.DAT", filled(2, "1 1 1 0.5\n", 1)}, {"TTRIA3.DAT", filled(3, "1 1 1 0.5\n", 1)}});
  fs::remove(here / "QTRIA3.DAT");

  const Loaded nowhere = rduniv(here, installed);
  EXPECT_EQ(nowhere.run.status, 4);
  EXPECT_EQ(nowhere.run.err, "hiorder: data file QTRIA3.DAT is in neither the current directory nor " +
                                 installed.string() + "\n");
  EXPECT_EQ(f(nowhere.unimat.qtria2(1)), 0.5f);
  EXPECT_EQ(f(nowhere.unimat.ttria3(1)), 0.0f);  // after the missing file: not read

  std::ofstream(installed / "QTRIA3.DAT", std::ios::binary) << filled(3, "10 10 1 0.25\n", 1);
  const Loaded found = rduniv(here, installed);
  ASSERT_EQ(found.run.status, 0) << found.run.err;
  EXPECT_EQ(f(found.unimat.qtria3(55)), 0.25f);   // from the data folder
  EXPECT_EQ(f(found.unimat.ttria3(1)), 0.5f);     // from the current directory
  EXPECT_FALSE(fs::exists(here / "QTRIA3.DAT"));

  // A file of the data folder is named by its path.
  std::ofstream(installed / "QTRIA3.DAT", std::ios::binary) << "3 -5\n";
  const Loaded broken = rduniv(here, installed);
  EXPECT_EQ(broken.run.status, 4);
  EXPECT_EQ(broken.run.err, "hiorder: data file " + (installed / "QTRIA3.DAT").string() +
                                " line 1: the header counts -5 entry records, fewer than the 55 entries of the "
                                "matrix of order 3\n");
}

TEST(HiorderRduniv, AFileThatIsNotARegularFileEndsTheRun) {
  harness::ScratchDir dir;
  write_files(dir.path(), {});
  fs::remove(dir.path() / "TTRIA2.DAT");
  fs::create_directory(dir.path() / "TTRIA2.DAT");
  const Loaded l = rduniv(dir.path());
  EXPECT_EQ(l.run.status, 4);
  EXPECT_EQ(l.run.err, "hiorder: data file TTRIA2.DAT is a directory, not a regular file\n");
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
    write_files(dir.path(), {{"TTRIA4.DAT", "4 -5\n"}});
    harness::InDirectory in(dir.path());
    // Input that would be refused at once, were it read.
    const harness::Result r = harness::run(c.program, c.routine, "x\n");
    EXPECT_EQ(r.status, 4) << c.program;
    EXPECT_EQ(r.out, "") << c.program;
    EXPECT_EQ(r.err, std::string(c.program) +
                         ": data file TTRIA4.DAT line 1: the header counts -5 entry records, fewer than the 120 "
                         "entries of the matrix of order 4\n");
  }
}

}  // namespace

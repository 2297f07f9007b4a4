// A program's global matrix is made uncleared, and the program clears only the part that its problem
// reaches.  Here every record is made in storage filled with a pattern that no run writes (a large
// finite real, a large integer), so that a program reading anything it has not written, inside the part
// it clears or outside it, prints other numbers or faults: every recorded run must come out byte for
// byte as recorded all the same.
//
// The storage of the records is poisoned_storage.cpp's: its definitions of the library's two storage
// functions come before the library's archive, whose own are then not linked.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "capacity.h"
#include "console.h"
#include "files.h"
#include "hiorder.h"
#include "hiordtri.h"
#include "lin1d.h"
#include "lintri.h"
#include "program_run.h"
#include "record.h"
#include "satmag.h"
#include "stripq.h"

namespace {

// What poisoned_storage.cpp fills the storage of every record with.
constexpr unsigned char poison = 0x5A;

fc::MainRoutine routine_of(const std::string& program) {
  if (program == "lintri") return lintri::main_routine;
  if (program == "hiorder") return hiorder::main_routine;
  if (program == "hiordtri") return hiordtri::main_routine;
  if (program == "satmag") return satmag::main_routine;
  if (program == "lin1d") return lin1d::main_routine;
  if (program == "stripq") return stripq::main_routine;
  return nullptr;
}

TEST(UnclearedRecords, PoisonedStorageGivesTheRecordedRuns) {
  // The storage really is poisoned where a record's making leaves it: the global matrix of a record made
  // here holds the pattern beyond the part that the program clears.
  {
    // Made as a program makes its records, by a constructor of its own (without arguments the making
    // would value-initialize, and clear, the whole record).
    struct Records {
      Records() {}  // NOLINT: user-provided on purpose
      lintri::Gsys gsys;
    };
    const auto records = fc::make_record<Records>();
    const lintri::Gsys* record = &records->gsys;
    unsigned char last[sizeof(fc::Real)];
    std::memcpy(last, &record->smat(lintri::MXNODE, lintri::MXNODE), sizeof last);
    EXPECT_EQ(last[0], poison);
    EXPECT_EQ(record->rhs(lintri::MXNODE).to_float(), 0.0f);  // made cleared, as every other field
  }

  const fc_test::InDirectory data(DATA_DIR);
  std::ifstream cases(std::filesystem::path(GOLDEN_DIR) / "cases.txt");
  ASSERT_TRUE(cases.is_open());
  int runs = 0;
  std::string line;
  while (std::getline(cases, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string program, input, build_of;
    fields >> program >> input >> build_of;
    // A case of a build of other capacities is another build's recording.
    if (!build_of.empty() && build_of != "nodes=" + std::to_string(fc::build_nodes)) continue;
    SCOPED_TRACE(program + " < " + input);
    const fc::MainRoutine routine = routine_of(program);
    ASSERT_NE(routine, nullptr);
    const std::filesystem::path stem =
        std::filesystem::path(GOLDEN_DIR) / "golden" / program / std::filesystem::path(input).stem();
    const fc_test::Result got =
        fc_test::run(program, routine, fc_test::read_file(std::filesystem::path(SOURCE_DIR) / input));
    EXPECT_EQ(got.status, std::stoi(fc_test::read_file(stem.string() + ".status")));
    EXPECT_EQ(got.out, fc_test::read_file(stem.string() + ".out"));
    EXPECT_EQ(got.err, fc_test::read_file(stem.string() + ".err"));
    ++runs;
  }
  // Every program's bench input and examples at least.
  EXPECT_GE(runs, 20);
}

}  // namespace

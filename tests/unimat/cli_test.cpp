// unimat as a process: the eight files written into the directory through whatever stands at their names
// (a link, a FIFO, a file of two names or of its own mode), one file under two of the names refused, a
// write that fails, and a directory named as an option or with control characters.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "command_run.h"
#include "files.h"

namespace {

namespace fs = std::filesystem;
using fc_test::read_file;

class UnimatCommand : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("unimat-cli-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "m");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The shell's words run in the folder, grouped so that the outputs of all are kept.
  fc_test::Outcome run(const std::string& shell) const { return fc_test::run_command(dir_, "{ " + shell + "; }"); }
  static std::string data(const std::string& name) { return read_file(fs::path(UNIMAT_DATA_DIR) / name); }
  static mode_t mode_of(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
  }
  fs::path dir_;
};

TEST_F(UnimatCommand, EachFileThroughWhatStandsAtItsName) {
  const fs::path m = dir_ / "m";
  std::ofstream(dir_ / "elsewhere.DAT") << "old\n";
  fs::create_symlink("../elsewhere.DAT", m / "QTRIA1.DAT");
  std::ofstream(m / "TTRIA1.DAT") << "old\n";
  fs::permissions(m / "TTRIA1.DAT", fs::perms::owner_read | fs::perms::owner_write);
  std::ofstream(dir_ / "other-name.DAT") << "old\n";
  fs::create_hard_link(dir_ / "other-name.DAT", m / "QTRIA2.DAT");
  ASSERT_EQ(mkfifo((m / "TTRIA2.DAT").c_str(), 0644), 0);
  const fc_test::Outcome o = run("timeout 10 cat m/TTRIA2.DAT > from-fifo & '" UNIMAT_EXE "' m && wait");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  EXPECT_TRUE(fs::is_symlink(m / "QTRIA1.DAT"));
  EXPECT_EQ(read_file(dir_ / "elsewhere.DAT"), data("QTRIA1.DAT"));
  EXPECT_EQ(read_file(m / "TTRIA1.DAT"), data("TTRIA1.DAT"));
  EXPECT_EQ(mode_of(m / "TTRIA1.DAT"), 0600u);
  EXPECT_EQ(read_file(dir_ / "other-name.DAT"), data("QTRIA2.DAT"));
  EXPECT_TRUE(fs::is_fifo(m / "TTRIA2.DAT"));
  EXPECT_EQ(read_file(dir_ / "from-fifo"), data("TTRIA2.DAT"));
  for (const char* name : {"QTRIA3.DAT", "TTRIA3.DAT", "QTRIA4.DAT", "TTRIA4.DAT"}) {
    EXPECT_EQ(read_file(m / name), data(name)) << name;
  }
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(m)) ++files;
  EXPECT_EQ(files, 8);
}

TEST_F(UnimatCommand, RefusalsAndFailures) {
  fs::create_directories(dir_ / "-x");
  std::ofstream(dir_ / "m" / "QTRIA3.DAT") << "old\n";
  fs::create_hard_link(dir_ / "m" / "QTRIA3.DAT", dir_ / "m" / "TTRIA3.DAT");
  fs::create_directories(dir_ / "small");
  struct Case {
    std::string args;
    int status;
    std::string says;
  };
  const std::string unimat = "'" UNIMAT_EXE "' ";
  const Case cases[] = {
      {unimat + "-- -x", 0, ""},
      {unimat + "m", 64, "unimat: QTRIA3.DAT and TTRIA3.DAT cannot both go to one file: m/QTRIA3.DAT and m/TTRIA3.DAT are the same file\n"},
      {unimat + "-- \"$(printf 'a\\nb')\"", 1, "unimat: a\\nb is not an existing directory\n"},
      {unimat + "--bad", 64, "unimat: unknown option '--bad'"},
      {unimat + "\"$(printf -- '--x\\033[2J\\ny')\"", 64, "unimat: unknown option '--x\\033[2J\\ny'\n"},
      {unimat + "m -- \"$(printf 'x\\033[2J\\ny')\"", 64, "unimat: unexpected argument 'x\\033[2J\\ny': unimat takes one DIRECTORY\n"},
      {"ulimit -f 1; trap '' XFSZ; " + unimat + "small", 3, ": File too large\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const fc_test::Outcome o = run(c.args);
    EXPECT_EQ(o.status, c.status);
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
  }
  EXPECT_EQ(read_file(dir_ / "-x" / "TTRIA4.DAT"), data("TTRIA4.DAT"));
  // The refused run wrote nothing; the failed one left no temporary file.
  EXPECT_FALSE(fs::exists(dir_ / "m" / "QTRIA1.DAT"));
  EXPECT_EQ(read_file(dir_ / "m" / "QTRIA3.DAT"), "old\n");
  for (const auto& e : fs::directory_iterator(dir_ / "small")) {
    EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
  }
}

}  // namespace

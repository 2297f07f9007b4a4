// What the suite asks of the system, in the form of this system and in the portable form of a system
// without the POSIX calls (the same cases, built twice): the kinds of files a data file is told from,
// a regular file read to its end, and the storage of the records.
#include "platform.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using fc::platform::FileKind;

struct KindCase {
  const char* what;
  FileKind kind;
};

class Platform : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = (fs::temp_directory_path() / "fc_platform_XXXXXX").string();
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    dir_ = name;
    std::ofstream(dir_ / "file") << "0123456789";
    fs::create_directory(dir_ / "folder");
    ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    fs::create_symlink(dir_ / "file", dir_ / "link");
    fs::create_symlink(dir_ / "gone", dir_ / "dangling");
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const char* name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

TEST_F(Platform, TellsTheKindOfWhatAPathNames) {
  const KindCase cases[] = {
      {"file", FileKind::regular},  {"link", FileKind::regular},       {"folder", FileKind::directory},
      {"fifo", FileKind::fifo},     {"dangling", FileKind::dangling_link}, {"nothing", FileKind::missing},
  };
  for (const KindCase& c : cases) {
    const fc::platform::FileStatus status = fc::platform::status_of(path(c.what));
    EXPECT_EQ(status.kind, c.kind) << c.what;
    EXPECT_EQ(status.error, 0) << c.what;
    EXPECT_EQ(status.size, c.kind == FileKind::regular ? 10u : 0u) << c.what;
  }
}

TEST_F(Platform, OpensARegularFileOnlyAndReadsItToItsEnd) {
  const fc::platform::OpenedFile opened = fc::platform::open_regular_file(path("link"));
  ASSERT_GE(opened.fd, 0) << fc::platform::error_text(opened.error);
  EXPECT_EQ(opened.status.kind, FileKind::regular);
  EXPECT_EQ(opened.status.size, 10u);
  char buf[8];
  std::string text;
  for (fc::platform::Transfer got; (got = fc::platform::read_some(opened.fd, buf, sizeof buf)).bytes > 0;) {
    ASSERT_EQ(got.error, 0);
    text.append(buf, got.bytes);
  }
  EXPECT_EQ(text, "0123456789");
  fc::platform::close_file(opened.fd);

  // A FIFO is neither waited on nor kept open; a folder is not kept open either.
  for (const char* other : {"fifo", "folder"}) {
    const fc::platform::OpenedFile refused = fc::platform::open_regular_file(path(other));
    EXPECT_LT(refused.fd, 0) << other;
    EXPECT_NE(refused.status.kind, FileKind::regular) << other;
  }
  EXPECT_EQ(fc::platform::open_regular_file(path("nothing")).error, ENOENT);
}

TEST(PlatformFiles, AFileNotOpenIsAnErrorOfTheSystem) {
  char c = 0;
  const fc::platform::Transfer got = fc::platform::read_some(1000, &c, 1);
  EXPECT_EQ(got.bytes, 0u);
  EXPECT_EQ(got.error, EBADF);
  EXPECT_EQ(fc::platform::error_text(EBADF), std::strerror(EBADF));
  EXPECT_FALSE(fc::platform::is_terminal(1000));
}

TEST(PlatformStorage, IsAlignedAndWholeForAnySize) {
  for (const std::size_t alignment : {std::size_t{16}, std::size_t{4096}, std::size_t{2} << 20}) {
    for (const std::size_t size : {std::size_t{1}, alignment, alignment + 1}) {
      void* p = fc::platform::aligned_storage(alignment, size);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignment, 0u);
      fc::platform::advise_large_pages(p, size);
      std::memset(p, 0xA5, size);  // the sanitizer build finds a write beyond the storage
      fc::platform::free_aligned_storage(p);
    }
  }
}

}  // namespace

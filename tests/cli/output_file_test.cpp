// The tools' one way of writing a file, against real files in a folder of the test's own: what becomes of
// each kind of target, what is left when a write fails, which names are one file, and how a name is
// printed.
#include "output_file.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files.h"

namespace {

namespace fs = std::filesystem;
using fc_test::read_file;

// A byte with no letter escape of its own comes out as a backslash and three octal digits, so 0x7f
// is \177. A malformed sequence is escaped byte by byte: the three bytes of the surrogate give
// three escapes, not one.
TEST(Printable, EscapesWhatCouldBreakALineOrReachTheTerminal) {
  struct Case {
    // These are strings, not char pointers, because the NUL case is built with an explicit length
    // of 3; a pointer would end at the NUL and lose the b.
    std::string name, printed;
    const char* checks;
  };
  // The literal of the C1 case is split before "1m" because a hex escape takes as many hex digits
  // as follow it: unsplit, \x9b1 would be read as one escape.
  const Case cases[] = {
      {"picture.svg", "picture.svg", "an ordinary name as it is"},
      {"a b-c_d.e", "a b-c_d.e", "blanks and punctuation as they are"},
      {"a\nb.in:1: error: x", "a\\nb.in:1: error: x", "a line feed, which would start a finding line of its own"},
      {"\033[2Jx", "\\033[2Jx", "an escape sequence for the terminal"},
      {"a\tb\rc", "a\\tb\\rc", "tab and carriage return by their letters"},
      {std::string("a\0b", 3), "a\\000b", "a NUL"},
      {"x\x7f", "x\\177", "DEL"},
      {"a\\nb", "a\\\\nb", "a backslash doubled, so that no escape is ambiguous"},
      {"r\xc3\xa9sultat \xe2\x82\xac \xf0\x9f\x98\x80", "r\xc3\xa9sultat \xe2\x82\xac \xf0\x9f\x98\x80",
       "UTF-8 characters of two, three and four bytes as they are"},
      {"a\xc2\x9b" "1m", "a\\302\\2331m", "a C1 control character (CSI), which some terminals obey"},
      {"\xff\xfe", "\\377\\376", "bytes that start no character"},
      {"a\xc3", "a\\303", "a character cut short by the end"},
      {"\xc0\x80", "\\300\\200", "an overlong form"},
      {"\xed\xa0\x80", "\\355\\240\\200", "a surrogate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.checks);
    EXPECT_EQ(cli::printable(c.name), c.printed);
  }
}

// A folder of the test's own, removed after it.
class OutputFile : public testing::Test {
 protected:
  // The process number and the test's name go into the folder's name, so that tests run in
  // parallel processes don't share one.
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("output-file-" + std::to_string(getpid()) + "-" + testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process numbers come round again, and a run that was killed leaves its folder behind; its
    // files would otherwise turn up in names().
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // A test may stop at a failed assertion while its folder is still closed to writing, and
    // nothing could then be removed from it, so the owner's permissions are put back first.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }

  std::string at(const std::string& name) const { return (dir_ / name).string(); }
  // The temporary stream is closed at the end of its statement, so the text is in the file before
  // chmod, and even a mode of 0444 can be asked for. The explicit chmod makes the mode exact
  // whatever the umask. The ASSERT leaves this helper only, not the test that calls it.
  void make(const std::string& name, const std::string& text, mode_t mode = 0644) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    ASSERT_EQ(chmod(at(name).c_str(), mode), 0);
  }
  // lstat does not follow a symbolic link, so the checks are about the name itself. ASSERT cannot
  // be used in a function that returns a value; after a failure the caller goes on with a zeroed
  // struct.
  static struct stat stat_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
  }
  // The names in the folder, sorted.
  std::string names() const {
    // The iterator gives names in no set order, hidden ones included, and does not go into
    // subfolders. Each name is followed by a blank, so the expected strings end in one, and a
    // temporary file left behind shows up as an extra name.
    std::vector<std::string> all;
    for (const auto& e : fs::directory_iterator(dir_)) all.push_back(e.path().filename().string());
    std::sort(all.begin(), all.end());
    std::string text;
    for (const std::string& n : all) text += n + " ";
    return text;
  }
  // A character device of the machine's kind made in the folder; false where this user may not.
  bool make_device(const std::string& name, unsigned minor) const {
    // On Linux, major number 1 is the memory devices, where minor 3 is the null device and minor 7
    // the full one. mknod refuses a device to a user without the privilege.
    return mknod(at(name).c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0;
  }

  fs::path dir_;
};

// Shorter than the older text some tests start from, so that a rewrite that failed to cut the file
// to length would show the old tail.
const std::string text = "the new text\n";

// The expected mode is 0666 less the bits of the mask: 022 gives 0644, 077 gives 0600 and 002
// gives 0664.
TEST_F(OutputFile, ANewFileTakesTheModeOfTheUmask) {
  for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
    SCOPED_TRACE(mask);
    // The umask belongs to the whole process, so it is put back before an assertion can leave the
    // test.
    const mode_t old = umask(mask);
    const auto failed = cli::write_output(at("new.txt"), text);
    umask(old);
    ASSERT_FALSE(failed) << *failed;
    EXPECT_EQ(read_file(at("new.txt")), text);
    EXPECT_EQ(stat_of(at("new.txt")).st_mode & 07777, 0666 & ~mask);
    EXPECT_EQ(names(), "new.txt ");
    // Without this the next round would meet an existing file, whose mode is kept, and the new
    // mask would not be tested.
    fs::remove(at("new.txt"));
  }
}

// The mode 0444 matters most here: an ordinary user cannot open such a file for writing, but
// putting a new file under its name takes only the folder's permission.
TEST_F(OutputFile, AnExistingFileIsReplacedWholeAndKeepsItsMode) {
  for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0755}, mode_t{0444}}) {
    SCOPED_TRACE(mode);
    make("old.txt", "an older and longer text than the new one\n", mode);
    const ino_t inode = stat_of(at("old.txt")).st_ino;
    const auto failed = cli::write_output(at("old.txt"), text);
    ASSERT_FALSE(failed) << *failed;
    EXPECT_EQ(read_file(at("old.txt")), text);
    const struct stat st = stat_of(at("old.txt"));
    EXPECT_EQ(st.st_mode & 07777, mode);
    // Replaced, not rewritten: a reader of the old file kept it whole.
    EXPECT_NE(st.st_ino, inode);
    EXPECT_EQ(names(), "old.txt ");
    fs::remove(at("old.txt"));
  }
}

TEST_F(OutputFile, ASymbolicLinkStaysALinkAndTheFileItNamesIsReplaced) {
  fs::create_directories(dir_ / "sub");
  make("sub/target.txt", "old\n", 0600);
  struct Case {
    std::string link, to;  // the link's name in the folder and what it holds
    const char* checks;
  };
  const Case cases[] = {
      {"link.txt", "sub/target.txt", "a relative link"},
      {"sub/beside.txt", "target.txt", "a relative link read from the link's own folder"},
      {"absolute.txt", at("sub/target.txt"), "an absolute link"},
      {"chain.txt", "link.txt", "a link to a link"},
  };
  // All the links are made before the first write, since chain.txt goes through link.txt.
  for (const Case& c : cases) fs::create_symlink(c.to, dir_ / c.link);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.checks);
    // The link's name makes the text differ from round to round; with the same text each time, a
    // write that did nothing would pass after the first round.
    const std::string written = text + c.link;
    const auto failed = cli::write_output(at(c.link), written);
    ASSERT_FALSE(failed) << *failed;
    EXPECT_TRUE(fs::is_symlink(dir_ / c.link));
    // read_symlink gives the text the link holds, unresolved, so a relative link that had been
    // turned into an absolute one would be noticed.
    EXPECT_EQ(fs::read_symlink(dir_ / c.link), c.to);
    EXPECT_EQ(read_file(at("sub/target.txt")), written);
    EXPECT_EQ(stat_of(at("sub/target.txt")).st_mode & 07777, 0600);
  }
  EXPECT_EQ(names(), "absolute.txt chain.txt link.txt sub ");
  // A link to no file yet makes the file it names, as the shell's > would.
  fs::create_symlink("made.txt", dir_ / "dangling.txt");
  ASSERT_FALSE(cli::write_output(at("dangling.txt"), text));
  EXPECT_TRUE(fs::is_symlink(dir_ / "dangling.txt"));
  EXPECT_EQ(read_file(at("made.txt")), text);
  // A loop of links is no file.
  fs::create_symlink("loop-b", dir_ / "loop-a");
  fs::create_symlink("loop-a", dir_ / "loop-b");
  // value_or turns a success, which returns no message, into an empty string, so an unexpected
  // success fails the comparison instead of reading an empty optional.
  EXPECT_EQ(cli::write_output(at("loop-a"), text).value_or(""), "Too many levels of symbolic links");
}

// Putting a new file under first.txt would split the pair: second.txt would keep the old inode and
// the old text. The inode and the link count of 2, both read through the other name, show that
// this did not happen.
TEST_F(OutputFile, AFileOfTwoNamesIsRewrittenInPlaceAndStaysOneFile) {
  make("first.txt", "an older and longer text than the new one\n", 0640);
  ASSERT_EQ(link(at("first.txt").c_str(), at("second.txt").c_str()), 0);
  const ino_t inode = stat_of(at("first.txt")).st_ino;
  const auto failed = cli::write_output(at("first.txt"), text);
  ASSERT_FALSE(failed) << *failed;
  EXPECT_EQ(read_file(at("first.txt")), text);
  EXPECT_EQ(read_file(at("second.txt")), text);
  const struct stat st = stat_of(at("second.txt"));
  EXPECT_EQ(st.st_ino, inode);
  EXPECT_EQ(st.st_nlink, 2u);
  EXPECT_EQ(st.st_mode & 07777, 0640);
  EXPECT_EQ(names(), "first.txt second.txt ");
}

TEST_F(OutputFile, AFifoIsWrittenForTheProcessThatReadsIt) {
  ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
  // The reader is a process of its own, started before the write; the write waits for it to open.
  std::FILE* reader = popen(("cat '" + at("fifo") + "'").c_str(), "r");
  ASSERT_NE(reader, nullptr);
  const auto failed = cli::write_output(at("fifo"), text);
  std::string got;
  char buf[256];
  // The loop ends when cat has closed its output, which it does once the writing end of the fifo
  // is closed.
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, reader)) > 0;) got.append(buf, n);
  // The reader is drained and waited for before the assertion on the write, so that a failed write
  // does not leave the child unreaped.
  EXPECT_EQ(pclose(reader), 0);
  ASSERT_FALSE(failed) << *failed;
  EXPECT_EQ(got, text);
  EXPECT_TRUE(S_ISFIFO(stat_of(at("fifo")).st_mode));
  EXPECT_EQ(names(), "fifo ");
}

TEST_F(OutputFile, ANameOfAnOpenDescriptorIsWrittenThroughIt) {
  // As /dev/stdout is: a link into /proc, whose target ("pipe:[N]") is no path.
  int ends[2];
  // The 13 bytes of the text fit in the pipe's buffer, so the write finishes although nothing
  // reads yet.
  ASSERT_EQ(pipe(ends), 0);
  const auto failed = cli::write_output("/proc/self/fd/" + std::to_string(ends[1]), text);
  // Closed before the read: if nothing was written, the read then returns 0 at the end of the pipe
  // instead of waiting forever.
  close(ends[1]);
  std::string got(64, '\0');
  // A failed read returns -1, which as an unsigned size would be enormous; the max makes it an
  // empty string, which the comparison then reports.
  got.resize(static_cast<std::size_t>(std::max<ssize_t>(read(ends[0], got.data(), got.size()), 0)));
  close(ends[0]);
  ASSERT_FALSE(failed) << *failed;
  EXPECT_EQ(got, text);
}

TEST_F(OutputFile, ADeviceIsWrittenInPlaceAndStaysADevice) {
  if (!make_device("null", 3) || !make_device("full", 7)) GTEST_SKIP() << "no devices can be made here";
  ASSERT_FALSE(cli::write_output(at("null"), text));
  const struct stat st = stat_of(at("null"));
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  // The device number is compared as well as the type, so that another character device under the
  // name would not pass.
  EXPECT_EQ(st.st_rdev, makedev(1, 3));
  // A device that takes nothing: its own error, and nothing made beside it.
  EXPECT_EQ(cli::write_output(at("full"), text).value_or(""), "No space left on device");
  EXPECT_TRUE(S_ISCHR(stat_of(at("full")).st_mode));
  EXPECT_EQ(names(), "full null ");
}

TEST_F(OutputFile, WhatCannotBeWrittenSaysWhyAndMakesNothing) {
  make("plain.txt", "old\n");
  fs::create_directories(dir_ / "folder");
  struct Case {
    std::string path, why;
  };
  // The three ways a path can fail: a missing folder on the way, a plain file used as a folder,
  // and a folder as the target itself.
  const Case cases[] = {
      {at("no/such/folder/x.txt"), "No such file or directory"},
      {at("plain.txt/x.txt"), "Not a directory"},
      {at("folder"), "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(cli::write_output(c.path, text).value_or(""), c.why);
  }
  EXPECT_EQ(read_file(at("plain.txt")), "old\n");
  EXPECT_EQ(names(), "folder plain.txt ");
}

// The files may grow to `bytes` at most for as long as the object lives: a write beyond fails with
// "File too large", as on a full disk, and SIGXFSZ is ignored meanwhile.
class FileSizeLimit {
 public:
  // Only the soft limit is lowered. The hard limit stays as it was, because an ordinary process
  // could not raise it again and the destructor could not restore the old state. The signal is
  // ignored before the limit is set, since by default SIGXFSZ ends the process.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    signal_ = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, old_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // The reverse order of the constructor: the limit goes back first, so that no write can meet the
  // low limit with the signal's old action in force.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, signal_);
  }
  // A copy would restore the limit and the signal a second time, at the end of its own life.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*signal_)(int);
};

// one.txt has a single name and two.txt has two, so this covers both a file that is replaced and
// one that is rewritten in place. The second is the harder case: its inode has to stay, so cutting
// it short before the failure would lose the old text under both names.
TEST_F(OutputFile, AWriteThatFailsLeavesTheFileUntouchedAndNoTemporaryBehind) {
  const std::string old = "the old text\n";
  // Four times the limit of 1024 bytes, so the text cannot fit, while the old text of 13 bytes is
  // well below it.
  const std::string large(4096, 'x');
  make("one.txt", old, 0600);
  make("two.txt", old, 0640);
  ASSERT_EQ(link(at("two.txt").c_str(), at("two-also.txt").c_str()), 0);
  const ino_t inode = stat_of(at("one.txt")).st_ino;
  {
    // The limit holds for every file this process writes, so the block is kept to the three writes
    // and ends before anything is checked.
    const FileSizeLimit limit(1024);
    EXPECT_EQ(cli::write_output(at("one.txt"), large).value_or(""), "File too large");
    EXPECT_EQ(cli::write_output(at("two.txt"), large).value_or(""), "File too large");
    EXPECT_EQ(cli::write_output(at("new.txt"), large).value_or(""), "File too large");
  }
  EXPECT_EQ(read_file(at("one.txt")), old);
  EXPECT_EQ(stat_of(at("one.txt")).st_ino, inode);
  EXPECT_EQ(stat_of(at("one.txt")).st_mode & 07777, 0600);
  EXPECT_EQ(read_file(at("two.txt")), old);
  EXPECT_EQ(read_file(at("two-also.txt")), old);
  EXPECT_EQ(names(), "one.txt two-also.txt two.txt ");
}

TEST_F(OutputFile, AFileInAFolderClosedToNewFilesIsWrittenInPlace) {
  if (geteuid() == 0) GTEST_SKIP() << "a folder's permissions do not bind root";
  make("kept.txt", "old\n", 0600);
  // Without write permission no name can be added to the folder or replaced in it, but execute
  // permission still lets an existing file be opened and written. So kept.txt succeeds and new.txt
  // is denied.
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_FALSE(cli::write_output(at("kept.txt"), text));
  EXPECT_EQ(cli::write_output(at("new.txt"), text).value_or(""), "Permission denied");
  fs::permissions(dir_, fs::perms::owner_all);
  EXPECT_EQ(read_file(at("kept.txt")), text);
  EXPECT_EQ(names(), "kept.txt ");
}

TEST_F(OutputFile, OneFileNamedTwiceIsFoundBeforeAnythingIsWritten) {
  make("report.txt", "a report\n");
  make("other.txt", "another\n");
  fs::create_directories(dir_ / "sub");
  fs::create_symlink("report.txt", dir_ / "link.txt");
  ASSERT_EQ(link(at("report.txt").c_str(), at("hard.txt").c_str()), 0);
  const fs::path home = fs::current_path();
  // The relative names in the cases are resolved against the current folder. No ASSERT stands
  // between here and the return to the old folder, so a failed case cannot leave the process in a
  // folder that TearDown removes.
  fs::current_path(dir_);
  struct Case {
    std::string first, second;  // two outputs; or, with `input`, the input and an output
    bool input;
    std::string says;  // empty: no clash
  };
  // x.svg does not exist, so its spellings have to be matched by path, while link.txt and hard.txt
  // can be matched only by the file they lead to. A "-" is standard output among the outputs but
  // not as an input, so "-" for both clashes only when both are outputs.
  const Case cases[] = {
      {"x.svg", "x.svg", false, "the first and the second cannot both go to x.svg"},
      {"x.svg", "./x.svg", false, "the first and the second cannot both go to one file: x.svg and ./x.svg are the same file"},
      {"sub/../x.svg", "x.svg", false, "cannot both go to one file: sub/../x.svg and x.svg"},
      {at("x.svg"), "x.svg", false, "cannot both go to one file"},
      {"report.txt", "link.txt", false, "cannot both go to one file: report.txt and link.txt"},
      {"report.txt", "hard.txt", false, "cannot both go to one file: report.txt and hard.txt"},
      {"-", "-", false, "the first and the second cannot both go to standard output"},
      {"x.svg", "y.svg", false, ""},
      {"-", "x.svg", false, ""},
      {"report.txt", "other.txt", false, ""},
      {"report.txt", "report.txt", true, "the second cannot overwrite the first report.txt"},
      {"report.txt", "./link.txt", true, "the second cannot overwrite the first report.txt (./link.txt is that file)"},
      {"hard.txt", "report.txt", true, "cannot overwrite the first hard.txt (report.txt is that file)"},
      {"-", "-", true, ""},
      {"-", "report.txt", true, ""},
      {"report.txt", "-", true, ""},
      {"report.txt", "x.svg", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first + " " + c.second + (c.input ? " input" : " outputs"));
    const cli::NamedFile first{"the first", c.first}, second{"the second", c.second};
    // An input case puts the first name among the inputs and leaves one output; otherwise both
    // names are outputs and the inputs are empty.
    const std::vector<cli::NamedFile> inputs = c.input ? std::vector{first} : std::vector<cli::NamedFile>{};
    const std::vector<cli::NamedFile> outputs = c.input ? std::vector{second} : std::vector{first, second};
    const std::string said = cli::one_file_twice(inputs, outputs).value_or("");
    // Every string contains the empty one, so a case without a clash needs an exact comparison;
    // the others look for a part of the message, which lets later rows give only its telling
    // words.
    if (c.says.empty()) {
      EXPECT_EQ(said, "");
    } else {
      EXPECT_NE(said.find(c.says), std::string::npos) << said;
    }
  }
  fs::current_path(home);
  // Nothing was written, nothing made.
  EXPECT_EQ(names(), "hard.txt link.txt other.txt report.txt sub ");
  EXPECT_EQ(read_file(at("report.txt")), "a report\n");
}

}  // namespace

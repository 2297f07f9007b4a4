// hiorder and hiordtri create, change and leave no file, whatever state their universal matrix files are
// in: each run happens in a fresh directory, whose listing (names, kinds, sizes, modes and modification
// times, and the directory's own) must be the same after the run as before.  Each state also ends as
// docs/hiorder.md says.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "installed_copies.h"
#include "process.h"

namespace {

namespace fs = std::filesystem;
using namespace reliability;

const char* const unimat_files[] = {"QTRIA1.DAT", "TTRIA1.DAT", "QTRIA2.DAT", "TTRIA2.DAT",
                                    "QTRIA3.DAT", "TTRIA3.DAT", "QTRIA4.DAT", "TTRIA4.DAT"};

struct Entry {
  unsigned mode;
  long long size;
  long long mtime_ns;
  bool operator==(const Entry&) const = default;
};

// Everything in dir, and dir itself under the name ".".
std::map<std::string, Entry> listing(const std::string& dir) {
  std::map<std::string, Entry> entries;
  auto add = [&entries](const std::string& name, const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return;
    entries[name] = Entry{static_cast<unsigned>(st.st_mode), static_cast<long long>(st.st_size),
                          static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
  };
  add(".", dir);
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) add(e.path().filename().string(), e.path().string());
  return entries;
}

std::string describe(const std::map<std::string, Entry>& entries) {
  std::string text;
  for (const auto& [name, e] : entries) {
    text += name + " mode " + std::to_string(e.mode) + " size " + std::to_string(e.size) + " mtime " +
            std::to_string(e.mtime_ns) + "\n";
  }
  return text;
}

// A fresh directory that is removed again, with the data files in it as a case prepares them.
class Scratch {
 public:
  Scratch() {
    char name[] = "/tmp/reliab-dataXXXXXX";
    if (mkdtemp(name) == nullptr) throw std::runtime_error("mkdtemp");
    path = name;
  }
  ~Scratch() {
    std::error_code ec;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
    for (const auto& e : fs::recursive_directory_iterator(path, ec)) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path, ec);
  }
  void copy(const char* name) const { fs::copy_file(fs::path(DATA_DIR) / name, fs::path(path) / name); }
  void write(const char* name, const std::string& text) const { std::ofstream(fs::path(path) / name, std::ios::binary) << text; }
  std::string path;
};

void copy_all(const Scratch& s) {
  for (const char* f : unimat_files) s.copy(f);
}

struct State {
  const char* what;
  std::function<void(const Scratch&)> prepare;
  int status;
  std::string diagnostic;  // after "program: "; empty for the end message of a normal end
};

const std::vector<State>& states() {
  static const std::vector<State> all = {
      {"all files", copy_all, 0, ""},
      {"orders 1 and 2 only",
       [](const Scratch& s) {
         for (const char* f : {"QTRIA1.DAT", "TTRIA1.DAT", "QTRIA2.DAT", "TTRIA2.DAT"}) s.copy(f);
       },
       4, "data file QTRIA3.DAT is missing from the current directory" INSTALLED_COPIES},
      {"no file", [](const Scratch&) {}, 4,
       "data file QTRIA1.DAT is missing from the current directory" INSTALLED_COPIES},
      {"an empty file",
       [](const Scratch& s) {
         copy_all(s);
         s.write("TTRIA2.DAT", "");
       },
       4, "data file TTRIA2.DAT ended at once where the header record was needed"},
      {"a directory in place of a file",
       [](const Scratch& s) {
         copy_all(s);
         fs::remove(fs::path(s.path) / "TTRIA2.DAT");
         fs::create_directory(fs::path(s.path) / "TTRIA2.DAT");
       },
       4, "data file TTRIA2.DAT cannot be read"},
      {"letters in a header",
       [](const Scratch& s) {
         copy_all(s);
         s.write("QTRIA1.DAT", "1 six\n");
       },
       4, "data file QTRIA1.DAT line 1: \"six\" is not an integer"},
      {"an entry outside the matrix",
       [](const Scratch& s) {
         copy_all(s);
         s.write("QTRIA2.DAT", "1 2\n1 1 0 1.0\n7 1 0 1.0\n");
       },
       4, "data file QTRIA2.DAT line 3: entry (7, 1) outside the 6 by 6 matrix"},
      {"fewer entries than the header says",
       [](const Scratch& s) {
         copy_all(s);
         s.write("QTRIA1.DAT", "1 3\n1 1 0 1.0\n2 2 0 1.0\n");
       },
       4, "data file QTRIA1.DAT ended after line 3 where entry record 3 of 3 was needed"},
      {"a value beyond the single range",
       [](const Scratch& s) {
         copy_all(s);
         s.write("TTRIA1.DAT", "1 1\n1 1 0 1.0e39\n");
       },
       4, "data file TTRIA1.DAT line 2: value beyond the single-precision range"},
  };
  return all;
}

struct Program {
  const char* name;
  std::string exe;
  std::string example;
};

const Program programs[] = {
    {"hiorder", HIORDER_EXE, EXAMPLES_DIR "/hiorder/torsion.in"},
    {"hiordtri", HIORDTRI_EXE, EXAMPLES_DIR "/hiordtri/triangle.in"},
};

void run_and_compare(const Program& p, const Scratch& s, int status, const std::string& diagnostic, const char* what,
                     uid_t user = 0) {
  const auto before = listing(s.path);
  Exit e{};
  const std::string out = run_to_file(p.exe, s.path, p.example, e, user);
  EXPECT_EQ(e.status, status) << p.name << ", " << what;
  EXPECT_EQ(e.err, diagnostic.empty() ? "\r\nSTOP \r\n" : std::string(p.name) + ": " + diagnostic + "\n")
      << p.name << ", " << what;
  // The data files are read before any problem input; a data fault leaves standard output empty.
  if (status == 4) {
    EXPECT_EQ(out, "") << p.name << ", " << what;
  }
  const auto after = listing(s.path);
  EXPECT_EQ(describe(after), describe(before)) << p.name << ", " << what;
}

TEST(DataFiles, NoFileIsCreatedChangedOrLeftBehind) {
  for (const Program& p : programs) {
    for (const State& st : states()) {
      Scratch s;
      st.prepare(s);
      run_and_compare(p, s, st.status, st.diagnostic, st.what);
    }
  }
}

// A file that the program may not read.  Permissions do not stop root, so as root the program runs as the
// user nobody (65534), from a copy in a directory open to it, in a data directory open to it.
TEST(DataFiles, AFileWithoutReadPermission) {
  const uid_t user = geteuid() == 0 ? 65534 : 0;
  const fs::perms open_dir = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec;
  const fs::perms readable = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
  for (const Program& p : programs) {
    Scratch bin;
    Program copy = p;
    if (user != 0) {
      fs::permissions(bin.path, open_dir);
      copy.exe = (fs::path(bin.path) / p.name).string();
      fs::copy_file(p.exe, copy.exe);
      fs::permissions(copy.exe, open_dir);
    }
    Scratch s;
    copy_all(s);
    fs::permissions(s.path, open_dir);
    for (const char* f : unimat_files) fs::permissions(fs::path(s.path) / f, readable);
    fs::permissions(fs::path(s.path) / "QTRIA3.DAT", fs::perms::none);
    run_and_compare(copy, s, 4, "data file QTRIA3.DAT cannot be opened for reading", "QTRIA3.DAT unreadable", user);
  }
}

}  // namespace

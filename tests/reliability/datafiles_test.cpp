// hiorder and hiordtri create, change and leave no file, whatever state their universal matrix files are
// in: each run happens in a fresh directory, whose listing (names, kinds, sizes, modes and modification
// times, and the directory's own) must be the same after the run as before.  Each state also ends as
// docs/hiorder.md says.  A file that the current directory lacks is read from the data folder: the
// build's bin/ folder for the built programs, share/<suite>/ for a program in an installed tree.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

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

// A path in the scratch directory's folder "other", made by make, and a symbolic link `name` to it.
void link_to(const Scratch& s, const char* name, const std::function<void(const std::string&)>& make) {
  const fs::path other = fs::path(s.path) / "other";
  fs::create_directories(other);
  const std::string target = (other / "target").string();
  make(target);
  fs::create_symlink(target, fs::path(s.path) / name);
}

const std::vector<State>& states() {
  static const std::vector<State> all = {
      {"all files", copy_all, 0, ""},
      // The others are read from the build's folder.
      {"orders 1 and 2 only",
       [](const Scratch& s) {
         for (const char* f : {"QTRIA1.DAT", "TTRIA1.DAT", "QTRIA2.DAT", "TTRIA2.DAT"}) s.copy(f);
       },
       0, ""},
      {"no file", [](const Scratch&) {}, 0, ""},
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
       4, "data file TTRIA2.DAT is a directory, not a regular file"},
      // Were it opened, a FIFO without a writer would hold the program for ever.
      {"a symbolic link to a FIFO",
       [](const Scratch& s) {
         link_to(s, "QTRIA1.DAT", [](const std::string& path) {
           if (mkfifo(path.c_str(), 0644) != 0) throw std::runtime_error("mkfifo " + path);
         });
       },
       4, "data file QTRIA1.DAT is a FIFO, not a regular file"},
      {"a symbolic link to a file that does not exist",
       [](const Scratch& s) {
         copy_all(s);
         fs::remove(fs::path(s.path) / "QTRIA4.DAT");
         fs::create_symlink(fs::path(s.path) / "no-such-file", fs::path(s.path) / "QTRIA4.DAT");
       },
       4, "data file QTRIA4.DAT is a symbolic link to a file that does not exist"},
      {"letters in a header",
       [](const Scratch& s) {
         copy_all(s);
         s.write("QTRIA1.DAT", "1 six\n");
       },
       4, "data file QTRIA1.DAT line 1: \"six\" is not an integer"},
      // With no entry read, the matrices of order 2 would be zero and the first element of that order
      // would end in a fault blamed on the mesh.
      {"a header of a negative count",
       [](const Scratch& s) {
         copy_all(s);
         s.write("QTRIA2.DAT", "2 -5\n");
       },
       4, "data file QTRIA2.DAT line 1: the header counts -5 entry records, fewer than the 21 entries of the "
          "matrix of order 2"},
      {"an entry outside the matrix",
       [](const Scratch& s) {
         copy_all(s);
         s.write("QTRIA2.DAT", "2 21\n1 1 0 1.0\n7 1 0 1.0\n");
       },
       4, "data file QTRIA2.DAT line 3: entry (7, 1) outside the 6 by 6 matrix"},
      {"fewer entries than the header says",
       [](const Scratch& s) {
         copy_all(s);
         s.write("QTRIA1.DAT", "1 6\n1 1 0 1.0\n2 2 0 1.0\n");
       },
       4, "data file QTRIA1.DAT ended after line 3 where entry record 3 of 6 was needed"},
      {"a value beyond the single range",
       [](const Scratch& s) {
         copy_all(s);
         s.write("TTRIA1.DAT", "1 6\n1 1 0 1.0e39\n");
       },
       4, "data file TTRIA1.DAT line 2: value beyond the single-precision range"},
      {"a file beyond the largest size",
       [](const Scratch& s) {
         copy_all(s);
         s.write("TTRIA3.DAT", "3 55\n" + std::string((1 << 20) - 4, ' ') + "\n");
       },
       4, "data file TTRIA3.DAT is larger than a universal matrix file can be (1048576 bytes)"},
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

// A run that would wait longer than this has opened what it should not have.
constexpr unsigned deadline_seconds = 20;

void run_and_compare(const Program& p, const Scratch& s, int status, const std::string& diagnostic, const char* what,
                     uid_t user = 0) {
  const auto before = listing(s.path);
  Exit e{};
  const std::string out = run_to_file(p.exe, s.path, p.example, e, user, deadline_seconds);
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
    run_and_compare(copy, s, 4, "data file QTRIA3.DAT cannot be opened for reading: Permission denied",
                    "QTRIA3.DAT unreadable", user);
  }
}

// A device is never opened: a symbolic link to a node of the device that reads zeros for ever, made in the
// scratch directory (making a device node needs root).
TEST(DataFiles, ASymbolicLinkToADevice) {
  if (geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
  for (const Program& p : programs) {
    Scratch s;
    copy_all(s);
    fs::remove(fs::path(s.path) / "TTRIA1.DAT");
    link_to(s, "TTRIA1.DAT", [](const std::string& path) {
      if (mknod(path.c_str(), S_IFCHR | 0644, makedev(1, 5)) != 0) throw std::runtime_error("mknod " + path);
    });
    run_and_compare(p, s, 4, "data file TTRIA1.DAT is a character device, not a regular file", "a device");
  }
}

// A program in an installed tree, PREFIX/bin/, reads the files that the current directory lacks from
// PREFIX/share/<suite>/; a file in neither place is named with both.  Neither folder is changed.
TEST(DataFiles, AnInstalledTreeFromAnEmptyDirectory) {
  for (const Program& p : programs) {
    Scratch prefix;
    const fs::path bin = fs::path(prefix.path) / "bin";
    const fs::path data = fs::path(prefix.path) / DATA_INSTALL_DIR;
    fs::create_directories(bin);
    fs::create_directories(data);
    Program installed = p;
    installed.exe = (bin / p.name).string();
    fs::copy_file(p.exe, installed.exe);
    for (const char* f : unimat_files) fs::copy_file(fs::path(DATA_DIR) / f, data / f);
    fs::remove(data / "TTRIA3.DAT");

    Scratch here;
    run_and_compare(installed, here, 4,
                    "data file TTRIA3.DAT is in neither the current directory nor " + data.string(),
                    "a file in neither place");
    here.copy("TTRIA3.DAT");
    const auto data_before = listing(data.string());
    run_and_compare(installed, here, 0, "", "one file here, the others installed");
    EXPECT_EQ(describe(listing(data.string())), describe(data_before)) << p.name;
  }
}

}  // namespace

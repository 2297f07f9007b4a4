// The kinds of file a tool may be told to write, each made in a folder and written there by the tool as a
// process: what becomes of the file, of its mode, links and other names, and what is left when the write
// fails.  And the tool's standard output closed before it writes.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "command_run.h"
#include "files.h"

namespace fc_test {

// The shell command line that has the tool write its file to the name given.
using WritingTo = std::function<std::string(const std::string& name)>;

namespace output_targets {

inline struct stat stat_of(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

// The names in the folder.
inline std::vector<std::string> names_in(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

// The names in the folder that the test did not make: the tool's temporary files, had it left any.
inline std::string strangers(const std::filesystem::path& dir, const std::vector<std::string>& known) {
  std::string names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (std::find(known.begin(), known.end(), name) == known.end()) names += name + " ";
  }
  return names;
}

}  // namespace output_targets

// Runs the tool in `dir`, which holds its inputs, against every kind of target; it is to write
// `expected`, more than 1024 bytes.
inline void check_output_targets(const std::filesystem::path& dir, const WritingTo& writing_to,
                                 const std::string& expected) {
  using output_targets::stat_of;
  namespace fs = std::filesystem;
  ASSERT_GT(expected.size(), 1024u);
  std::vector<std::string> known = output_targets::names_in(dir);
  known.insert(known.end(), {"out.txt", "err.txt"});
  auto make = [&](const std::string& name, const std::string& text, mode_t mode) {
    std::ofstream(dir / name, std::ios::binary) << text;
    ASSERT_EQ(chmod((dir / name).c_str(), mode), 0);
    known.push_back(name);
  };
  // The shell's words grouped, so that all of them run in the folder and the outputs of all are kept.
  auto run = [&](const std::string& shell) { return run_command(dir, "{ " + shell + "; }"); };
  auto written = [&](const std::string& shell) {
    const Outcome o = run(shell);
    EXPECT_EQ(o.status, 0) << shell << "\n" << o.err;
    EXPECT_EQ(o.err, "") << shell;
  };
  const std::string old = "an earlier file\n";

  {
    SCOPED_TRACE("a new file, its mode from the umask");
    written("umask 027; " + writing_to("new.out"));
    known.push_back("new.out");
    EXPECT_EQ(read_file(dir / "new.out"), expected);
    EXPECT_EQ(stat_of(dir / "new.out").st_mode & 07777, 0640u);
  }
  {
    SCOPED_TRACE("a file of mode 0600 keeps it");
    make("private.out", old, 0600);
    written(writing_to("private.out"));
    EXPECT_EQ(read_file(dir / "private.out"), expected);
    EXPECT_EQ(stat_of(dir / "private.out").st_mode & 07777, 0600u);
  }
  {
    SCOPED_TRACE("a symbolic link stays a link, the file it names replaced");
    make("target.out", old, 0640);
    fs::create_symlink("target.out", dir / "link.out");
    known.push_back("link.out");
    written(writing_to("link.out"));
    EXPECT_TRUE(fs::is_symlink(dir / "link.out"));
    EXPECT_EQ(fs::read_symlink(dir / "link.out"), "target.out");
    EXPECT_EQ(read_file(dir / "target.out"), expected);
    EXPECT_EQ(stat_of(dir / "target.out").st_mode & 07777, 0640u);
  }
  {
    SCOPED_TRACE("a file of two names stays one file");
    make("first.out", old, 0644);
    ASSERT_EQ(link((dir / "first.out").c_str(), (dir / "second.out").c_str()), 0);
    known.push_back("second.out");
    written(writing_to("first.out"));
    EXPECT_EQ(read_file(dir / "second.out"), expected);
    EXPECT_EQ(stat_of(dir / "first.out").st_ino, stat_of(dir / "second.out").st_ino);
  }
  {
    SCOPED_TRACE("a FIFO, read by another process");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    known.insert(known.end(), {"fifo", "from-fifo"});
    written("timeout 10 cat fifo > from-fifo & " + writing_to("fifo") + " && wait");
    EXPECT_EQ(read_file(dir / "from-fifo"), expected);
    EXPECT_TRUE(S_ISFIFO(stat_of(dir / "fifo").st_mode));
  }
  if (mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 &&
      mknod((dir / "full").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0) {
    SCOPED_TRACE("devices, made in the folder, stay devices");
    known.insert(known.end(), {"null", "full"});
    written(writing_to("null"));
    EXPECT_EQ(stat_of(dir / "null").st_rdev, makedev(1, 3));
    const Outcome full = run(writing_to("full"));
    EXPECT_EQ(full.status, 3);
    EXPECT_NE(full.err.find("full: No space left on device\n"), std::string::npos) << full.err;
    EXPECT_EQ(std::count(full.err.begin(), full.err.end(), '\n'), 1) << full.err;
    EXPECT_TRUE(S_ISCHR(stat_of(dir / "full").st_mode));
  }
  {
    SCOPED_TRACE("a write that fails (files limited to 1024 bytes or less) leaves the file as it was");
    make("kept.out", old, 0600);
    make("kept-twice.out", old, 0644);
    ASSERT_EQ(link((dir / "kept-twice.out").c_str(), (dir / "kept-also.out").c_str()), 0);
    known.push_back("kept-also.out");
    for (const char* name : {"kept.out", "kept-twice.out", "never.out"}) {
      const ino_t inode = stat_of(dir / "kept.out").st_ino;
      const Outcome o = run("ulimit -f 1; trap '' XFSZ; " + writing_to(name));
      EXPECT_EQ(o.status, 3) << name;
      EXPECT_NE(o.err.find(std::string(name) + ": File too large\n"), std::string::npos) << o.err;
      EXPECT_EQ(stat_of(dir / "kept.out").st_ino, inode);
    }
    EXPECT_EQ(read_file(dir / "kept.out"), old);
    EXPECT_EQ(stat_of(dir / "kept.out").st_mode & 07777, 0600u);
    EXPECT_EQ(read_file(dir / "kept-also.out"), old);
  }
  if (run("command -v strace").status == 0) {
    SCOPED_TRACE("every file the tool makes is made exclusively: none at a name planted beforehand is used");
    known.insert(known.end(), {"traced.out", "trace.txt"});
    // The leak check of a sanitized build cannot work under strace.
    written("ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" strace -f -qq -e trace=open,openat,creat "
            "-o trace.txt " + writing_to("traced.out"));
    EXPECT_EQ(read_file(dir / "traced.out"), expected);
    std::istringstream trace(read_file(dir / "trace.txt"));
    int made = 0;
    // The files made in the folder, named relative to it as the tool was given its output; what a library
    // makes elsewhere (Gmsh's settings) is not the tool's output.
    for (std::string line; std::getline(trace, line);) {
      if (line.find("O_CREAT") == std::string::npos && line.find("creat(") == std::string::npos) continue;
      if (line.find("\"/") != std::string::npos || line.find("trace.txt") != std::string::npos) continue;
      ++made;
      EXPECT_NE(line.find("O_EXCL"), std::string::npos) << line;
    }
    EXPECT_GE(made, 1);
  }
  EXPECT_EQ(output_targets::strangers(dir, known), "");
}

// The command line run in `dir` with its standard output a pipe whose reader has gone; its standard
// error in err.txt there.  SIGPIPE is as it is by default.
inline Outcome run_into_closed_pipe(const std::filesystem::path& dir, const std::string& command_line) {
  int ends[2];
  EXPECT_EQ(pipe(ends), 0);
  close(ends[0]);
  const pid_t child = fork();
  if (child == 0) {
    std::signal(SIGPIPE, SIG_DFL);
    dup2(ends[1], STDOUT_FILENO);
    close(ends[1]);
    if (chdir(dir.c_str()) != 0) _exit(127);
    execl("/bin/sh", "sh", "-c", (command_line + " 2> err.txt").c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ends[1]);
  int raw = 0;
  waitpid(child, &raw, 0);
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, "", read_file(dir / "err.txt")};
}

}  // namespace fc_test

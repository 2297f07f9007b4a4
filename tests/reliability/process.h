// Runs of the built programs as processes, with standard output on a file, a full disk, a closed pipe or
// a pseudo-terminal.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace reliability {

struct Exit {
  int status;       // the exit status, or 128 + the signal that ended the process
  std::string err;  // standard error, unless it went to standard output's device
};

inline int decoded(int wait_status) {
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

inline std::string read_all(int fd) {
  std::string text;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return text;
    text.append(buf, static_cast<std::size_t>(n));
  }
}

// In the child: the program in dir, standard input from the file input, standard output on out_fd and
// standard error on err_fd, as the user user when that is not 0.  SIGPIPE is set back to its default, so
// that the program must deal with a closed pipe itself.  A program still running after `deadline`
// seconds, when that is not 0, is ended by SIGALRM, so that a run that would wait for ever fails instead.
[[noreturn]] inline void exec_child(const std::string& exe, const std::string& dir, const std::string& input,
                                    int out_fd, int err_fd, uid_t user = 0, unsigned deadline = 0) {
  signal(SIGPIPE, SIG_DFL);
  if (deadline != 0) alarm(deadline);
  const int in = ::open(input.c_str(), O_RDONLY);
  if (in < 0 || dup2(in, 0) < 0 || dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0) _exit(126);
  if (user != 0 && (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0)) _exit(125);
  if (chdir(dir.c_str()) != 0) _exit(126);
  execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
  _exit(127);
}

// The program with standard output on out_fd (which the caller keeps and closes) and standard error
// collected.
inline Exit run_process(const std::string& exe, const std::string& dir, const std::string& input, int out_fd,
                        uid_t user = 0, unsigned deadline = 0) {
  int err[2];
  if (pipe(err) != 0) throw std::runtime_error("pipe");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    ::close(err[0]);
    exec_child(exe, dir, input, out_fd, err[1], user, deadline);
  }
  ::close(err[1]);
  Exit e{0, read_all(err[0])};
  ::close(err[0]);
  int ws = 0;
  waitpid(pid, &ws, 0);
  e.status = decoded(ws);
  return e;
}

// The program with standard output in a temporary file: file mode.  Returns the output.
inline std::string run_to_file(const std::string& exe, const std::string& dir, const std::string& input, Exit& e,
                               uid_t user = 0, unsigned deadline = 0) {
  char name[] = "/tmp/reliab-outXXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error("mkstemp");
  ::unlink(name);
  e = run_process(exe, dir, input, fd, user, deadline);
  ::lseek(fd, 0, SEEK_SET);
  std::string out = read_all(fd);
  ::close(fd);
  return out;
}

// The program with standard output and standard error on the slave side of a pseudo-terminal in raw mode,
// so that the bytes come through unchanged; everything the master side reads.
inline std::string run_on_terminal(const std::string& exe, const std::string& dir, const std::string& input, int& status) {
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
  termios raw{};
  tcgetattr(slave, &raw);
  cfmakeraw(&raw);
  tcsetattr(slave, TCSANOW, &raw);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    ::close(master);
    exec_child(exe, dir, input, slave, slave);
  }
  // The slave stays open here until the child has ended, so that nothing it wrote is lost with a hang-up;
  // the master is read until the child has ended and nothing more is waiting.
  std::string shown;
  bool ended = false;
  int ws = 0;
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 50) > 0 && (p.revents & POLLIN) != 0) {
      char buf[4096];
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n > 0) {
        shown.append(buf, static_cast<std::size_t>(n));
        continue;
      }
    }
    if (ended) break;
    ended = waitpid(pid, &ws, WNOHANG) == pid;
  }
  ::close(slave);
  ::close(master);
  status = decoded(ws);
  return shown;
}

}  // namespace reliability

#include "confine.h"

#include <fcntl.h>
#include <sched.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

#include "mesh_pipe.h"

namespace fieldmesh {

namespace {

// A refused system call as the report names it: the words before the path it names, the argument that
// holds the path (-1: none), and the words after.
struct Refused {
  long number;
  const char* before;
  int path;
  const char* after;
};

constexpr Refused refused_calls[] = {
    {SYS_execve, "run the program ", 0, ""},
    {SYS_execveat, "run the program ", 1, ""},
    {SYS_clone, "start a process", -1, ""},
#ifdef SYS_fork
    {SYS_fork, "start a process", -1, ""},
#endif
#ifdef SYS_vfork
    {SYS_vfork, "start a process", -1, ""},
#endif
#ifdef SYS_open
    {SYS_open, "open ", 0, " for writing"},
#endif
    {SYS_openat, "open ", 1, " for writing"},
#ifdef SYS_creat
    {SYS_creat, "make the file ", 0, ""},
#endif
#ifdef SYS_unlink
    {SYS_unlink, "remove ", 0, ""},
#endif
    {SYS_unlinkat, "remove ", 1, ""},
#ifdef SYS_rmdir
    {SYS_rmdir, "remove the folder ", 0, ""},
#endif
#ifdef SYS_rename
    {SYS_rename, "rename ", 0, ""},
#endif
    {SYS_renameat, "rename ", 1, ""},
    {SYS_renameat2, "rename ", 1, ""},
#ifdef SYS_mkdir
    {SYS_mkdir, "make the folder ", 0, ""},
#endif
    {SYS_mkdirat, "make the folder ", 1, ""},
#ifdef SYS_link
    {SYS_link, "link to ", 0, ""},
#endif
    {SYS_linkat, "link to ", 1, ""},
#ifdef SYS_symlink
    {SYS_symlink, "make the link ", 1, ""},
#endif
    {SYS_symlinkat, "make the link ", 2, ""},
#ifdef SYS_mknod
    {SYS_mknod, "make the file ", 0, ""},
#endif
    {SYS_mknodat, "make the file ", 1, ""},
#ifdef SYS_chmod
    {SYS_chmod, "change the mode of ", 0, ""},
#endif
    {SYS_fchmodat, "change the mode of ", 1, ""},
#ifdef SYS_chown
    {SYS_chown, "change the owner of ", 0, ""},
#endif
#ifdef SYS_lchown
    {SYS_lchown, "change the owner of ", 0, ""},
#endif
    {SYS_fchownat, "change the owner of ", 1, ""},
    {SYS_truncate, "truncate ", 0, ""},
#ifdef SYS_utimes
    {SYS_utimes, "change the times of ", 0, ""},
#endif
    {SYS_utimensat, "change the times of ", 1, ""},
    {SYS_mount, "mount ", 1, ""},
    {SYS_umount2, "unmount ", 0, ""},
    {SYS_socket, "open a network socket", -1, ""},
    // A file opened for reading changes no more than one opened by name; fieldmesh itself, which writes
    // the problem, is not to be reached through.
    {SYS_fchmod, "change the mode of a file", -1, ""},
    {SYS_fchown, "change the owner of a file", -1, ""},
    {SYS_setxattr, "change the attributes of ", 0, ""},
    {SYS_lsetxattr, "change the attributes of ", 0, ""},
    {SYS_fsetxattr, "change the attributes of a file", -1, ""},
    {SYS_removexattr, "change the attributes of ", 0, ""},
    {SYS_lremovexattr, "change the attributes of ", 0, ""},
    {SYS_fremovexattr, "change the attributes of a file", -1, ""},
    {SYS_ptrace, "trace a process", -1, ""},
    {SYS_process_vm_writev, "write into another process", -1, ""},
    {SYS_pidfd_getfd, "take a descriptor of another process", -1, ""},
};

std::atomic<bool> reporting{false};
int report_fd = -1;

// Appends text to the buffer, control characters as '?', never past its end.
std::size_t append(char* buffer, std::size_t at, std::size_t size, const char* text, std::size_t most) {
  for (std::size_t i = 0; i < most && text[i] != '\0' && at < size; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    buffer[at++] = c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
  }
  return at;
}

// The handler of the filter's trap: the call returns EPERM, as if the kernel refused it, and the refusal
// is reported in one write, so that it is whole in the pipe whichever thread made it.
void on_refused(int, siginfo_t* info, void* context) {
  const int saved = errno;
  auto* uc = static_cast<ucontext_t*>(context);
#if defined(__x86_64__)
  const std::uint64_t args[] = {static_cast<std::uint64_t>(uc->uc_mcontext.gregs[REG_RDI]),
                                static_cast<std::uint64_t>(uc->uc_mcontext.gregs[REG_RSI]),
                                static_cast<std::uint64_t>(uc->uc_mcontext.gregs[REG_RDX])};
  uc->uc_mcontext.gregs[REG_RAX] = -EPERM;
#elif defined(__aarch64__)
  const std::uint64_t args[] = {uc->uc_mcontext.regs[0], uc->uc_mcontext.regs[1], uc->uc_mcontext.regs[2]};
  uc->uc_mcontext.regs[0] = static_cast<std::uint64_t>(-EPERM);
#else
#error "the refusal of a system call is made for x86-64 and AArch64 only"
#endif
  if (reporting.load()) {
    static char record[record_header + 1024];
    std::size_t at = record_header;
    const Refused* call = nullptr;
    for (const Refused& r : refused_calls) {
      if (r.number == info->si_syscall) call = &r;
    }
    if (call) {
      at = append(record, at, sizeof record, call->before, 200);
      if (call->path >= 0 && args[call->path] != 0) {
        at = append(record, at, sizeof record, reinterpret_cast<const char*>(args[call->path]), 512);
      }
      at = append(record, at, sizeof record, call->after, 200);
    } else {
      at = append(record, at, sizeof record, "make a system call that fieldmesh does not allow", 200);
    }
    frame_record(record, refusal_record, at - record_header);
    const ssize_t written = write(report_fd, record, at);
    static_cast<void>(written);
  }
  errno = saved;
}

void add_rule(scmp_filter_ctx filter, std::uint32_t action, long call, unsigned conditions = 0,
              scmp_arg_cmp condition = {}) {
  const int status = conditions ? seccomp_rule_add(filter, action, static_cast<int>(call), 1, condition)
                                : seccomp_rule_add(filter, action, static_cast<int>(call), 0);
  if (status != 0) throw std::runtime_error("cannot add a rule to the filter: " + std::string(std::strerror(-status)));
}

// The filter: every call allowed but the refused ones.  A thread is a clone that shares the process,
// which Gmsh's parallel meshing needs; clone3, whose flags a filter cannot read, answers that it does
// not exist, and the C library then makes its threads with clone.
void load_filter() {
  scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
  if (!filter) throw std::runtime_error("cannot make the filter");
  try {
    for (const Refused& r : refused_calls) {
      if (r.number == SYS_clone) {
        add_rule(filter, SCMP_ACT_TRAP, r.number, 1, SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, 0));
      } else if (r.number == SYS_openat) {
        for (scmp_datum_t flag : {O_WRONLY, O_RDWR, O_CREAT, O_TRUNC, O_APPEND}) {
          add_rule(filter, SCMP_ACT_TRAP, r.number, 1, SCMP_A2(SCMP_CMP_MASKED_EQ, flag, flag));
        }
#ifdef SYS_open
      } else if (r.number == SYS_open) {
        for (scmp_datum_t flag : {O_WRONLY, O_RDWR, O_CREAT, O_TRUNC, O_APPEND}) {
          add_rule(filter, SCMP_ACT_TRAP, r.number, 1, SCMP_A1(SCMP_CMP_MASKED_EQ, flag, flag));
        }
#endif
      } else {
        add_rule(filter, SCMP_ACT_TRAP, r.number);
      }
    }
    // Calls whose arguments a filter cannot read, or that would do the refused work outside it.
    add_rule(filter, SCMP_ACT_ERRNO(ENOSYS), SYS_clone3);
    add_rule(filter, SCMP_ACT_ERRNO(ENOSYS), SYS_openat2);
    add_rule(filter, SCMP_ACT_ERRNO(ENOSYS), SYS_io_uring_setup);
    const int status = seccomp_load(filter);
    if (status != 0) throw std::runtime_error("cannot load the filter: " + std::string(std::strerror(-status)));
  } catch (...) {
    seccomp_release(filter);
    throw;
  }
  seccomp_release(filter);
}

// The address space of the process now, in bytes.
std::size_t address_space() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

void set_limit(int resource, rlim_t soft, rlim_t hard) {
  const rlimit limit{soft, hard};
  if (setrlimit(resource, &limit) != 0) throw std::runtime_error("cannot set a limit: " + std::string(std::strerror(errno)));
}

}  // namespace

void confine(int report, const Limits& limits) {
  report_fd = report;
  struct sigaction action {};
  action.sa_sigaction = on_refused;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGSYS, &action, nullptr) != 0) throw std::runtime_error("cannot catch the filter's trap");

  const rlim_t memory = address_space() + static_cast<rlim_t>(limits.memory_mb) * 1024 * 1024;
  set_limit(RLIMIT_AS, memory, memory);
  // The processor time ends the process with SIGXCPU; a second more, with SIGKILL if it catches that.
  const auto seconds = static_cast<rlim_t>(limits.time_s);
  set_limit(RLIMIT_CPU, seconds, seconds + 1);
  set_limit(RLIMIT_CORE, 0, 0);
  set_limit(RLIMIT_FSIZE, 0, 0);
  load_filter();
}

void report_refusals(bool on) { reporting.store(on); }

}  // namespace fieldmesh

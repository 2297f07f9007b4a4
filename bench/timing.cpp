// Wall time and peak memory of whole program runs, against the cost of starting a process.
//
//     timing [--runs N] BINDIR PROGRAM INPUT [PROGRAM INPUT ...]
//
// Each round runs, for every case, /bin/true and the program (in BINDIR, its current directory, with
// INPUT as standard input and standard output and error to /dev/null), back to back, the order of the two
// alternating from round to round, so that a change of the machine's load meets both alike.  A run is
// timed from just before fork to the return of wait4, whose rusage gives the peak resident set.  The
// report gives, per case, the median times, the median of the per-round ratios program / true, and the
// largest peak resident set of the program and of /bin/true.
//
// The runs are started with fork, not posix_spawn: a child that shares its parent's memory until exec
// (vfork) reports the parent's resident set as its peak.  This tool is linked statically so that what a
// forked child inherits is small; /bin/true's figure shows that floor.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Sample {
  double micros;
  long maxrss_kib;
  int status;
};

double now_micros() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "timing: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(2);
}

// One run of path with the given input; the child's exit status, or 128 + signal.
Sample run(const char* path, const char* input) {
  const double start = now_micros();
  const pid_t pid = fork();
  if (pid < 0) die("fork");
  if (pid == 0) {
    const int in = open(input, O_RDONLY);
    const int null = open("/dev/null", O_WRONLY);
    if (in < 0 || null < 0 || dup2(in, 0) < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0) _exit(126);
    close(in);
    close(null);
    char* const argv[] = {const_cast<char*>(path), nullptr};
    execv(path, argv);
    _exit(127);
  }
  int wstatus = 0;
  rusage usage{};
  if (wait4(pid, &wstatus, 0, &usage) != pid) die("wait4");
  const double micros = now_micros() - start;
  const int status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return Sample{micros, usage.ru_maxrss, status};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

struct Case {
  std::string program;
  std::string input;
  std::vector<double> program_micros, true_micros, ratio;
  long program_rss = 0, true_rss = 0;
};

}  // namespace

int main(int argc, char** argv) {
  int runs = 200;
  int arg = 1;
  if (arg + 1 < argc && std::strcmp(argv[arg], "--runs") == 0) {
    runs = std::atoi(argv[arg + 1]);
    arg += 2;
  }
  if (runs < 1 || argc - arg < 3 || (argc - arg) % 2 != 1) {
    std::fprintf(stderr, "usage: timing [--runs N] BINDIR PROGRAM INPUT [PROGRAM INPUT ...]\n");
    return 2;
  }
  // Inputs are named from the caller's directory, programs from BINDIR, where they run.
  std::vector<Case> cases;
  for (int i = arg + 1; i + 1 < argc; i += 2) {
    char* input = realpath(argv[i + 1], nullptr);
    if (input == nullptr) die(argv[i + 1]);
    cases.push_back(Case{argv[i], input, {}, {}, {}});
    std::free(input);
  }
  if (chdir(argv[arg]) != 0) die(argv[arg]);

  for (int r = 0; r < runs; ++r) {
    for (Case& c : cases) {
      const std::string path = "./" + c.program;
      Sample t{}, p{};
      if (r % 2 == 0) {
        t = run("/bin/true", c.input.c_str());
        p = run(path.c_str(), c.input.c_str());
      } else {
        p = run(path.c_str(), c.input.c_str());
        t = run("/bin/true", c.input.c_str());
      }
      if (p.status != 0 || t.status != 0) {
        std::fprintf(stderr, "timing: %s < %s ended with status %d\n", c.program.c_str(), c.input.c_str(),
                     p.status);
        return 1;
      }
      c.program_micros.push_back(p.micros);
      c.true_micros.push_back(t.micros);
      c.ratio.push_back(p.micros / t.micros);
      c.program_rss = std::max(c.program_rss, p.maxrss_kib);
      c.true_rss = std::max(c.true_rss, t.maxrss_kib);
    }
  }

  std::printf("%d interleaved runs of each; times in microseconds, peak resident set in KiB\n\n", runs);
  std::printf("%-10s %-22s %9s %9s %7s %9s %9s\n", "program", "input", "true", "program", "ratio", "rss",
              "true rss");
  for (const Case& c : cases) {
    const std::string input = c.input.substr(c.input.find_last_of('/') + 1);
    std::printf("%-10s %-22s %9.0f %9.0f %7.2f %9ld %9ld\n", c.program.c_str(), input.c_str(),
                median(c.true_micros), median(c.program_micros), median(c.ratio), c.program_rss, c.true_rss);
  }
  return 0;
}

// Wall time and peak memory of whole program runs, against the cost of starting a process.
//
//     timing [--runs N] [--pairs] BINDIR [--bin DIR] [--with ARG ...] PROGRAM INPUT [...]
//
// Each round runs, for every case, /bin/true and the program (in BINDIR, its current directory, with
// INPUT as standard input and standard output and error to /dev/null), back to back, the order of the two
// alternating from round to round, so that a change of the machine's load meets both alike.  A case
// preceded by --bin DIR takes its program from DIR, and runs it there, instead of BINDIR: so two builds
// (two states of the code) are timed in one run, side by side, a case for each; each --with ARG gives the
// program one more argument (another solver, such as FreeFEM with its script).  The cases are taken in
// their order in even rounds and in the reverse order in odd ones, so that of two neighbouring cases
// each goes first half the time.  A run is timed from just before fork to the return of wait4, whose
// rusage gives the peak resident set.  The report gives, per case, the median times, the median of the
// per-round ratios program / true, and the largest peak resident set of the program and of /bin/true;
// where the cases use more than one folder, a column names the folder of each case by number, and a
// legend below gives the folders.  With --pairs the cases are taken two by two, and a second table gives
// for each pair the median of the per-round ratios of the first's time to the second's.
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

// One run of path with the given arguments and input; the child's exit status, or 128 + signal.
Sample run(const char* path, const std::vector<std::string>& args, const char* input) {
  const double start = now_micros();
  const pid_t pid = fork();
  if (pid < 0) die("fork");
  if (pid == 0) {
    const int in = open(input, O_RDONLY);
    const int null = open("/dev/null", O_WRONLY);
    if (in < 0 || null < 0 || dup2(in, 0) < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0) _exit(126);
    close(in);
    close(null);
    std::vector<char*> argv{const_cast<char*>(path)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(path, argv.data());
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
  std::size_t bin;  // index in the list of folders
  std::vector<std::string> args;
  std::vector<double> program_micros, true_micros, ratio;
  long program_rss = 0, true_rss = 0;
};

// The absolute form of a path that exists.
std::string absolute(const char* path) {
  char* resolved = realpath(path, nullptr);
  if (resolved == nullptr) die(path);
  std::string result = resolved;
  std::free(resolved);
  return result;
}

std::string base_name(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: timing [--runs N] [--pairs] BINDIR [--bin DIR] [--with ARG ...] PROGRAM INPUT [...]\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 200;
  int arg = 1;
  if (arg + 1 < argc && std::strcmp(argv[arg], "--runs") == 0) {
    runs = std::atoi(argv[arg + 1]);
    arg += 2;
  }
  const bool pairs = arg < argc && std::strcmp(argv[arg], "--pairs") == 0;
  if (pairs) ++arg;
  if (runs < 1 || arg >= argc) usage();
  // Inputs and folders are named from the caller's directory; a program runs in its folder.
  std::vector<std::string> bins{absolute(argv[arg++])};
  std::vector<Case> cases;
  while (arg < argc) {
    std::size_t bin = 0;
    std::vector<std::string> args;
    while (arg + 1 < argc && (std::strcmp(argv[arg], "--bin") == 0 || std::strcmp(argv[arg], "--with") == 0)) {
      if (std::strcmp(argv[arg], "--with") == 0) {
        args.emplace_back(argv[arg + 1]);
      } else {
        const std::string dir = absolute(argv[arg + 1]);
        bin = static_cast<std::size_t>(std::find(bins.begin(), bins.end(), dir) - bins.begin());
        if (bin == bins.size()) bins.push_back(dir);
      }
      arg += 2;
    }
    if (arg + 1 >= argc) usage();
    cases.push_back(Case{argv[arg], absolute(argv[arg + 1]), bin, args, {}, {}, {}});
    arg += 2;
  }
  if (cases.empty() || (pairs && cases.size() % 2 != 0)) usage();

  for (int r = 0; r < runs; ++r) {
    for (std::size_t j = 0; j < cases.size(); ++j) {
      Case& c = cases[r % 2 == 0 ? j : cases.size() - 1 - j];
      const std::string& dir = bins[c.bin];
      const std::string path = dir + "/" + c.program;
      if (chdir(dir.c_str()) != 0) die(dir);
      Sample t{}, p{};
      if (r % 2 == 0) {
        t = run("/bin/true", {}, c.input.c_str());
        p = run(path.c_str(), c.args, c.input.c_str());
      } else {
        p = run(path.c_str(), c.args, c.input.c_str());
        t = run("/bin/true", {}, c.input.c_str());
      }
      if (p.status != 0 || t.status != 0) {
        std::fprintf(stderr, "timing: %s < %s ended with status %d\n", path.c_str(), c.input.c_str(),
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

  const bool several = bins.size() > 1;
  std::printf("%d interleaved runs of each; times in microseconds, peak resident set in KiB\n\n", runs);
  std::printf("%-10s %-22s %s%9s %9s %7s %9s %9s\n", "program", "input", several ? "bin " : "", "true",
              "program", "ratio", "rss", "true rss");
  for (const Case& c : cases) {
    std::printf("%-10s %-22s ", c.program.c_str(), base_name(c.input).c_str());
    if (several) std::printf("%3zu ", c.bin + 1);
    std::printf("%9.0f %9.0f %7.2f %9ld %9ld\n", median(c.true_micros), median(c.program_micros),
                median(c.ratio), c.program_rss, c.true_rss);
  }
  if (pairs) {
    std::printf("\n%-10s %-22s %s%-12s %-22s %s%7s\n", "program", "input", several ? "bin " : "", "against", "input",
                several ? "bin " : "", "ratio");
    for (std::size_t j = 0; j < cases.size(); j += 2) {
      const Case& first = cases[j];
      const Case& second = cases[j + 1];
      std::vector<double> ratio;
      for (std::size_t r = 0; r < first.program_micros.size(); ++r) {
        ratio.push_back(first.program_micros[r] / second.program_micros[r]);
      }
      std::printf("%-10s %-22s ", first.program.c_str(), base_name(first.input).c_str());
      if (several) std::printf("%3zu ", first.bin + 1);
      std::printf("%-12s %-22s ", second.program.c_str(), base_name(second.input).c_str());
      if (several) std::printf("%3zu ", second.bin + 1);
      std::printf("%7.3f\n", median(ratio));
    }
  }
  if (several) {
    std::printf("\n");
    for (std::size_t b = 0; b < bins.size(); ++b) std::printf("bin %zu: %s\n", b + 1, bins[b].c_str());
  }
  return 0;
}

// One program run in-process on the fuzzed bytes as its standard input, three times: with standard output a
// file, a terminal, and a file that fills up halfway.  Besides the sanitizers' findings, a run is a finding
// when it ends other than as the users' pages say: an internal fault, a diagnostic of the wrong shape, an
// output line that is not a record of the suite, or runs that differ where only the output mode or the
// output's failure should make a difference (the last also catches state left behind by an earlier run).
//
// Built once per program: FUZZ_HEADER names the program's header, FUZZ_PROGRAM its namespace and
// FUZZ_PROGRAM_NAME its name; FUZZ_DATA_DIR, when defined, is a directory holding the universal matrix files.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "carriage_control.h"
#include "console.h"
#include FUZZ_HEADER

namespace {

constexpr std::string_view program = FUZZ_PROGRAM_NAME;

// No record of the suite is longer than this.
constexpr std::size_t longest_record = 77;

struct Run {
  int status;
  std::string out;
  std::string err;
};

[[noreturn]] void finding(const std::string& what, const Run& run) {
  std::fprintf(stderr, "FINDING in %s: %s\nstatus %d\n--- standard error:\n%s\n--- standard output (%zu bytes):\n%.4000s\n",
               FUZZ_PROGRAM_NAME, what.c_str(), run.status, run.err.c_str(), run.out.size(), run.out.c_str());
  std::abort();
}

// A disk that takes the first `room` bytes and then fails every write.
class FillingSink : public fc::ByteSink {
 public:
  explicit FillingSink(std::size_t room) : room_(room) {}
  bool write(std::string_view bytes) override {
    const bool fits = bytes.size() <= room_;
    const std::size_t taken = fits ? bytes.size() : room_;
    data.append(bytes.substr(0, taken));
    room_ -= taken;
    return fits;
  }
  std::string data;

 private:
  std::size_t room_;
};

Run run_on(std::string_view input, fc::ByteSink& out, fc::OutputMode mode) {
  fc::MemorySource in(input);
  fc::StringSink err;
  const int status = fc::run(program, FUZZ_PROGRAM::main_routine, in, out, mode, err);
  return {status, "", err.data};
}

using fc_test::as_terminal;

// Every line a record of the suite: a blank in column 1, no control characters, CR LF at its end.
void check_records(const Run& run) {
  std::string_view rest = run.out;
  while (!rest.empty()) {
    const std::size_t end = rest.find("\r\n");
    if (end == std::string_view::npos) finding("output that does not end with CR LF", run);
    const std::string_view line = rest.substr(0, end);
    if (line.empty() || line.front() != ' ') finding("an output line without a blank in column 1", run);
    if (line.size() > longest_record) finding("an output line longer than " + std::to_string(longest_record), run);
    for (char c : line) {
      if (c == '\r' || c == '\n') finding("a line control character inside an output line", run);
    }
    rest.remove_prefix(end + 2);
  }
}

// The end of a run: the end message at a normal end, after one line "program: the solution is not to be
// trusted: why" when the run distrusted its solution, otherwise one line "program: what happened".
void check_ending(const Run& run, std::string_view line_start) {
  constexpr std::string_view end_message = "\r\nSTOP \r\n";
  if (run.status == 0) {
    if (run.err != end_message) finding("a normal end without the end message alone on standard error", run);
    return;
  }
  const std::string_view err = run.err;
  if (run.status == fc::untrustworthy_status) {
    const std::string doubt = std::string(line_start) + std::string(program) + ": the solution is not to be trusted: ";
    if (!err.starts_with(doubt) || !err.ends_with(end_message) ||
        err.find('\n', doubt.size()) != err.size() - end_message.size() - 1) {
      finding("a distrusted end without one line naming the program and why, then the end message", run);
    }
    return;
  }
  const std::string prefix = std::string(line_start) + std::string(program) + ": ";
  if (err.substr(0, prefix.size()) != prefix || err.size() <= prefix.size() + 1 || err.back() != '\n' ||
      err.find('\n', prefix.size()) != err.size() - 1) {
    finding("a fatal end without one diagnostic line naming the program", run);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
#ifdef FUZZ_DATA_DIR
  if (chdir(FUZZ_DATA_DIR) != 0) {
    std::perror("fuzz: cannot enter the directory of the universal matrix files " FUZZ_DATA_DIR);
    std::exit(1);
  }
#endif
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  fc::StringSink file_out;
  Run file = run_on(input, file_out, fc::OutputMode::file);
  file.out = file_out.data;
  // Input errors, arithmetic faults and solutions not to be trusted are endings of their own; output
  // cannot fail here, and the data files are intact.
  if (file.status != 0 && file.status != 1 && file.status != 2 && file.status != fc::untrustworthy_status) {
    finding("an unexpected exit status", file);
  }
  check_ending(file, "");
  check_records(file);

  fc::StringSink terminal_out;
  Run terminal = run_on(input, terminal_out, fc::OutputMode::terminal);
  terminal.out = terminal_out.data;
  if (terminal.status != file.status) finding("another status in terminal mode", terminal);
  if (terminal.err != (file.status == 0 ? file.err : "\r\n" + file.err)) {
    finding("another ending in terminal mode", terminal);
  }
  if (terminal.out != as_terminal(file.out)) finding("terminal output that is not the file output's", terminal);

  if (!file.out.empty()) {
    FillingSink half(file.out.size() / 2);
    Run filling = run_on(input, half, fc::OutputMode::file);
    filling.out = half.data;
    if (filling.out != std::string_view(file.out).substr(0, filling.out.size())) {
      finding("output before the disk filled up that differs from the whole run's", filling);
    }
    if (filling.status == 0) finding("a normal end although standard output could not be written", filling);
    check_ending(filling, "");
    if (filling.err.find("standard output could not be written") == std::string::npos) {
      finding("an output failure not named in the diagnostic", filling);
    }
  }
  return 0;
}

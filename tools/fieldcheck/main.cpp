// fieldcheck PROGRAM [FILE]: checks a problem input for one of the suite's programs before it is run.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "arguments.h"
#include "fieldcheck.h"
#include "printable.h"
#include "reader.h"
#include "standard_output.h"

namespace {

constexpr std::string_view usage =
    "usage: fieldcheck PROGRAM [FILE]\n"
    "Checks a problem input for PROGRAM (lintri, hiorder, hiordtri, satmag, lin1d or stripq) line by line,\n"
    "reading it as the program does, and reports what will make the run fail (errors) and what is probably\n"
    "not what was meant (warnings), one per line as FILE:LINE: error: MESSAGE.  FILE absent or - reads\n"
    "standard input.\n"
    "  -h, --help              show this text\n"
    "  --version               show the version\n"
    "  --                      the end of the options: a FILE named -x follows it\n"
    "Exit status: 0 no error, 1 at least one error, 2 the input could not be checked, 3 the report could not\n"
    "be written, 64 bad usage.\n";

// The report could not be written to standard output.
constexpr int report_not_written = 3;

// Status 2: the check could not be made.
int cannot_check(const std::string& what) {
  std::cerr << "fieldcheck: " << what << "\n" << usage.substr(0, usage.find('\n') + 1);
  return 2;
}

// The whole of a file or of standard input, up to the first line too long for the programs' reader;
// false when it cannot be read.  `too_long` when it goes on beyond the most that a tool reads.
bool read_all(std::FILE* file, std::string& text, bool& too_long) {
  char buf[65536];
  fc::BoundedText bounded;
  std::size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, file)) > 0 && bounded.add({buf, got})) {
  }
  text = std::move(bounded.text());
  too_long = bounded.too_long();
  return std::ferror(file) == 0;
}

// What an input that goes on beyond the most that fieldcheck reads is told.
std::string too_long_text(const std::string& input) {
  return input + " goes on beyond the " + std::to_string(fc::longest_text >> 20) +
         " MiB that fieldcheck reads, far more than any problem";
}

}  // namespace

int main(int argc, char** argv) {
  cli::CommandLine line("fieldcheck", 1, 2, "a PROGRAM and at most one FILE");
  if (const auto ended = cli::settle("fieldcheck", usage, [&] { return line.read(argc, argv); })) return *ended;
  const std::vector<std::string_view>& args = line.operands();
  const auto program = fieldcheck::program_named(args[0]);
  if (!program) return cannot_check("unknown program \"" + cli::printable(args[0]) + "\"");

  std::string text;
  std::string name = "<stdin>";
  bool too_long = false;
  if (args.size() == 1 || args[1] == "-") {
    if (!read_all(stdin, text, too_long)) {
      return cannot_check("standard input cannot be read: " + std::string(std::strerror(errno)));
    }
    if (too_long) return cannot_check(too_long_text("standard input"));
  } else {
    // The name as the findings and the messages print it.
    name = cli::printable(args[1]);
    std::FILE* file = std::fopen(std::string(args[1]).c_str(), "rb");
    if (file == nullptr) return cannot_check(name + ": " + std::strerror(errno));
    const bool read = read_all(file, text, too_long);
    const int error = errno;
    std::fclose(file);
    if (!read) return cannot_check(name + ": " + std::strerror(error));
    if (too_long) return cannot_check(too_long_text(name));
  }

  const fieldcheck::Report report = fieldcheck::check(*program, text);
  if (const auto why = cli::write_standard_output(fieldcheck::format_report(report, name))) {
    std::cerr << "fieldcheck: cannot write the report to standard output: " << *why << "\n";
    return report_not_written;
  }
  return report.errors() > 0 ? 1 : 0;
}

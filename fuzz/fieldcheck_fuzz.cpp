// fieldcheck on the fuzzed bytes as the input of each of the six programs.  Besides the sanitizers'
// findings, a check is a finding when its report is not well formed: a finding without a line of the
// input or a message, a message of more than one line or with bytes that are not printable, a summary
// that does not count the findings, or an input error that does not stop the checking.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fieldcheck.h"

namespace {

[[noreturn]] void finding(const std::string& what, const std::string& report) {
  std::fprintf(stderr, "FINDING in fieldcheck: %s\n--- report:\n%.4000s\n", what.c_str(), report.c_str());
  std::abort();
}

// The lines of the input as the reader counts them, at least 1.
int line_count(std::string_view input) {
  int lines = 1;
  for (std::size_t i = 0; i < input.size(); ++i) {
    if (input[i] == '\x1A' && (i == 0 || input[i - 1] == '\n')) break;
    if (input[i] == '\n' && i + 1 < input.size()) ++lines;
  }
  return lines;
}

void check_report(const fieldcheck::Report& report, std::string_view input) {
  const std::string text = fieldcheck::format_report(report, "in");
  const int lines = line_count(input);
  int errors = 0;
  int last_line = 0;
  for (const fieldcheck::Finding& f : report.findings) {
    if (f.line < 1 || f.line > lines) finding("a finding on line " + std::to_string(f.line) + " of " + std::to_string(lines), text);
    if (f.line < last_line) finding("findings out of line order", text);
    last_line = f.line;
    if (f.message.empty()) finding("a finding without a message", text);
    for (char c : f.message) {
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
        finding("a message with a byte that is not printable", text);
      }
    }
    errors += f.severity == fieldcheck::Severity::error ? 1 : 0;
  }
  if (errors != report.errors() || static_cast<int>(report.findings.size()) - errors != report.warnings()) {
    finding("counts that are not those of the findings", text);
  }
  const std::string summary = "fieldcheck: " + std::to_string(errors) + (errors == 1 ? " error, " : " errors, ") +
                              std::to_string(report.warnings()) + (report.warnings() == 1 ? " warning\n" : " warnings\n");
  if (!text.ends_with(summary)) finding("a summary line that does not count the findings", text);
  if (report.outline.stop_line && *report.outline.stop_line != last_line) {
    finding("a finding after the line where the program stops reading", text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  for (const char* name : {"lintri", "hiorder", "hiordtri", "satmag", "lin1d", "stripq"}) {
    check_report(fieldcheck::check(*fieldcheck::program_named(name), input), input);
  }
  return 0;
}

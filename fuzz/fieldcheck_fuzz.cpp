// fieldcheck on the fuzzed bytes as the input of each of the six programs.  Besides the sanitizers'
// findings, a check is a finding when its report is not well formed: a finding without a line of the
// input or a message, a message of more than one line or with bytes that are not printable, findings out
// of their order (those that explain others first), a summary that does not count the findings, or an
// input error that does not stop the checking.
#include <algorithm>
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

void check_finding(const fieldcheck::Finding& f, int lines, const std::string& text) {
  if (f.line < 1 || f.line > lines) finding("a finding on line " + std::to_string(f.line) + " of " + std::to_string(lines), text);
  if (f.message.empty()) finding("a finding without a message", text);
  for (char c : f.message) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
      finding("a message with a byte that is not printable", text);
    }
  }
}

// The findings that explain others come first, in line order, then the rest in line order; a cause is at
// least as severe as what follows from it.
void check_report(const fieldcheck::Report& report, std::string_view input) {
  const std::string text = fieldcheck::format_report(report, "in");
  const int lines = line_count(input);
  int counts[3] = {0, 0, 0};
  int consequences = 0;
  int last_line = 0, last_cause = 0;
  bool causes_over = false;
  for (const fieldcheck::Finding& f : report.findings) {
    check_finding(f, lines, text);
    counts[static_cast<int>(f.severity)] += 1;
    last_line = std::max(last_line, f.line);
    if (f.consequences.empty()) {
      if (!causes_over) last_cause = 0;
      causes_over = true;
    } else if (causes_over) {
      finding("a finding that explains others after one that does not", text);
    }
    if (f.line < last_cause) finding("findings out of line order", text);
    last_cause = f.line;
    int previous = 0;
    for (const fieldcheck::Finding& c : f.consequences) {
      check_finding(c, lines, text);
      if (!c.consequences.empty()) finding("a consequence with consequences of its own", text);
      if (c.line < previous) finding("consequences out of line order", text);
      if (c.severity < f.severity) finding("a consequence more severe than its cause", text);
      previous = c.line;
      last_line = std::max(last_line, c.line);
      ++consequences;
    }
  }
  if (counts[0] != report.errors() || counts[1] != report.warnings() || counts[2] != report.notes() ||
      consequences != report.consequences()) {
    finding("counts that are not those of the findings", text);
  }
  auto counted = [](int n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); };
  std::string summary = "fieldcheck: " + counted(counts[0], "error") + ", " + counted(counts[1], "warning");
  if (counts[2] > 0) summary += ", " + counted(counts[2], "note");
  if (text.find("\n" + summary) == std::string::npos && !text.starts_with(summary)) {
    finding("a summary line that does not count the findings", text);
  }
  if (report.outline.stop_line && *report.outline.stop_line != last_line) {
    finding("a finding after the line where the program stops reading", text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  for (const fc::Program program : fc::programs) check_report(fieldcheck::check(program, input), input);
  return 0;
}

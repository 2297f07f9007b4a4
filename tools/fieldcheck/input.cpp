/*
 * Holds what the checks of all six programs share: the name table, the text split into lines for
 * looking ahead, the record of which line each value came from, and the report with its printing.
 * check() builds one Input and hands it to the routine for the program's family, which makes a
 * Read for each read of the program. Findings gather in the Input's report; stop() and fault()
 * leave the check by throwing, and check() catches that, keeps what was found so far and sorts it
 * by line. The Input must outlive its Reads, which refer to it.
 */
#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "checker.h"
#include "fatal.h"

namespace fieldcheck {

namespace {

// Both directions of the name lookup go through this table, so a value added to the enum needs an
// entry here: without one name_of returns an empty text, and the command line does not know the
// name.
constexpr std::array<std::pair<Program, std::string_view>, 6> programs = {{
    {Program::lintri, "lintri"},
    {Program::hiorder, "hiorder"},
    {Program::hiordtri, "hiordtri"},
    {Program::satmag, "satmag"},
    {Program::lin1d, "lin1d"},
    {Program::stripq, "stripq"},
}};

// The name under which the programs' reader reports its input.
constexpr std::string_view reader_source = "input";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Text from the input in quotes, safe to print: other bytes than printable ASCII as \xNN, cut after 40.
std::string shown_text(std::string_view text) {
  // The limit counts input bytes, not printed characters: an escaped byte prints as four, so the
  // quoted text can be longer than 40.
  constexpr std::size_t longest = 40;
  constexpr char hex[] = "0123456789abcdef";
  std::string shown(1, '"');
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == longest) {
      shown += "...";
      break;
    }
    // The cast matters where char is signed: byte 0xE9 would be negative, and the shift below
    // would index hex[] before its start.
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
      shown += text[i];
    } else {
      // A quote or backslash from the input is escaped too, so the closing quote cannot be
      // mistaken: a double quote comes out as \x22.
      shown += {'\\', 'x', hex[byte >> 4], hex[byte & 0xF]};
    }
  }
  return shown + '"';
}

// The lines as the reader counts them: ended by LF (a CR before it belongs to the terminator); a line
// that starts with Ctrl-Z ends the input.
std::vector<std::string_view> split_lines(std::string_view text) {
  // The views point into the caller's text, which must outlive them. An empty text gives no lines,
  // and an LF at the very end starts no further line: "a", LF, "b", LF is two lines.
  std::vector<std::string_view> lines;
  while (!text.empty() && text.front() != '\x1A') {
    const std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    // Only a CR with an LF behind it is dropped; a last line without LF keeps its CR.
    if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (lf == std::string_view::npos) break;
    text.remove_prefix(lf + 1);
  }
  return lines;
}

}  // namespace

std::optional<Program> program_named(std::string_view name) {
  for (const auto& [program, program_name] : programs) {
    if (program_name == name) return program;
  }
  return std::nullopt;
}

std::string_view name_of(Program program) {
  for (const auto& [p, program_name] : programs) {
    if (p == program) return program_name;
  }
  return "";
}

int Report::errors() const {
  return static_cast<int>(std::count_if(findings.begin(), findings.end(),
                                        [](const Finding& f) { return f.severity == Severity::error; }));
}

int Report::warnings() const { return static_cast<int>(findings.size()) - errors(); }

// The text is used twice: split into lines for counting values and looking ahead, and as the
// source that the reader consumes. Looking ahead therefore never moves the reader.
Input::Input(Program program, std::string_view text)
    : program_(program), lines_(split_lines(text)), source_(text), reader_(source_, std::string(reader_source)) {}

void Input::error(int line, std::string message) {
  report_.findings.push_back({line, Severity::error, std::move(message)});
}

void Input::warning(int line, std::string message) {
  report_.findings.push_back({line, Severity::warning, std::move(message)});
}

// For the places where the program itself ends the run while reading, since it sets stop_line. It
// does not return, so callers need no code for the case after it.
void Input::stop(int line, std::string message) {
  error(line, std::move(message));
  report_.outline.stop_line = line;
  throw Stopped{};
}

// Leaves the check as stop does but sets no stop_line: the text was readable, and the run ends in
// computing with it.
void Input::fault(int line, std::string message) {
  error(line, std::move(message));
  throw Stopped{};
}

int Input::last_line() const { return std::max(reader_.line_number(), 1); }

// A count from the text alone, up to a slash: "1,2 3 / 4" gives 3. Null values are not counted, so
// "1,,2" gives 2. A line number outside the input gives 0.
int Input::values_on_line(int n) const {
  if (n < 1 || n > static_cast<int>(lines_.size())) return 0;
  int count = 0;
  bool in_value = false;
  for (char c : lines_[static_cast<std::size_t>(n - 1)]) {
    if (c == '/') break;
    const bool separator = c == ' ' || c == '\t' || c == ',';
    if (!separator && !in_value) ++count;
    in_value = !separator;
  }
  return count;
}

// Blank lines and lines that begin with a slash are passed over. 0 means that no such line
// follows, which is no valid line number.
int Input::next_line_with_values(int n) const {
  for (int k = n + 1; k <= static_cast<int>(lines_.size()); ++k) {
    if (values_on_line(k) > 0) return k;
  }
  return 0;
}

// commas_checked_ is the number of lines already scanned, so a line is scanned once even if
// several calls reach it, and lines beyond the reader's position are left alone.
void Input::check_commas(int through) {
  through = std::min(through, static_cast<int>(lines_.size()));
  for (; commas_checked_ < through; ++commas_checked_) {
    const std::string_view line = lines_[static_cast<std::size_t>(commas_checked_)];
    const std::size_t slash = std::min(line.find('/'), line.size());
    for (std::size_t i = 1; i + 1 < slash; ++i) {
      // "3,14" is reported; "3, 14" and "3.,14" are not, because a neighbour of the comma is no
      // digit. The loop bounds make sure that both neighbours exist.
      if (line[i] != ',' || !is_digit(line[i - 1]) || !is_digit(line[i + 1])) continue;
      std::size_t begin = i - 1;
      while (begin > 0 && line[begin - 1] != ' ' && line[begin - 1] != '\t') --begin;
      std::size_t end = i + 1;
      while (end < slash && line[end] != ' ' && line[end] != '\t') ++end;
      std::string message = shown_text(line.substr(begin, end - begin));
      message += " has a comma between two digits, which separates two values: write a decimal point, or a "
                 "blank after the comma if two values are meant";
      warning(commas_checked_ + 1, std::move(message));
      break;
    }
  }
}

Read::Read(Input& input, std::string what) : input_(input), what_(std::move(what)) { input_.reader().begin(); }

// The commas are checked here and not in complete(), so that a read cut short by an exception
// still gets its warning.
Read::~Read() {
  input_.check_commas(input_.reader().line_number());
  input_.reader().end();
}

// The item that met the end of input is recorded as well: item() looks at the last record and asks
// the reader for nothing more after it.
bool Read::note(std::string_view name, fc::ItemResult result) {
  taken_.push_back({std::string(name), input_.reader().line_number(), result});
  return result != fc::ItemResult::ended;
}

bool Read::item(std::int32_t& v, std::string_view name) {
  if (!taken_.empty() && taken_.back().result == fc::ItemResult::ended) return false;
  return note(name, input_.reader().item(v));
}

bool Read::item(fc::Real& v, std::string_view name) {
  if (!taken_.empty() && taken_.back().result == fc::ItemResult::ended) return false;
  // v is written back only when a value was given. A null value leaves it as the caller had it,
  // which is how a number carries over from the line before.
  float f = v.to_float();
  const fc::ItemResult result = input_.reader().item(f);
  if (result == fc::ItemResult::filled) v = fc::Real::from_float(f);
  return note(name, result);
}

// The name must be spelled exactly as in the call of item(); any other name quietly gives false.
bool Read::kept(std::string_view name) const {
  return std::any_of(taken_.begin(), taken_.end(), [&](const Taken& t) {
    return t.name == name && t.result == fc::ItemResult::kept;
  });
}

int Read::first_line() const { return taken_.empty() ? input_.last_line() : std::max(taken_.front().line, 1); }

int Read::last_line() const { return taken_.empty() ? input_.last_line() : std::max(taken_.back().line, 1); }

void Read::complete() {
  const int first = first_line();
  std::string later;
  for (std::size_t k = 0; k < taken_.size(); ++k) {
    const Taken& t = taken_[k];
    if (t.line == first) continue;
    // Items from one line are named together: "x and y come from line 4".
    std::string names = t.name;
    while (k + 1 < taken_.size() && taken_[k + 1].line == t.line) names += ", " + taken_[++k].name;
    later += (later.empty() ? "" : "; ") + names + " from line " + std::to_string(t.line);
  }
  if (!later.empty()) {
    int on_first = 0;
    for (const Taken& t : taken_) on_first += t.line == first ? 1 : 0;
    input_.warning(first, "this line holds " + std::to_string(on_first) + " of the " + std::to_string(taken_.size()) +
                              " values of " + what_ + ", so the read goes on into the next lines: " + later +
                              "; complete the line");
  }
  if (input_.reader().more_on_line()) {
    const int last = last_line();
    input_.warning(last, last == first ? "this line holds more values than the " + std::to_string(taken_.size()) +
                                             " of " + what_ + ": the rest of the line is ignored"
                                       : "the read of " + what_ + " that begins on line " + std::to_string(first) +
                                             " ends inside this line: the rest of the line is ignored");
  }
}

// With "node" and "nodes", the list 4, 7 gives "nodes 4 7" and the list 4 gives "node 4". After
// twelve numbers the rest is replaced by dots.
std::string numbered(std::string_view one, std::string_view many, const std::vector<std::int32_t>& numbers) {
  constexpr std::size_t shown_at_most = 12;
  std::string text(numbers.size() == 1 ? one : many);
  for (std::size_t k = 0; k < numbers.size() && k < shown_at_most; ++k) {
    text += ' ';
    text += std::to_string(numbers[k]);
  }
  if (numbers.size() > shown_at_most) text += " ...";
  return text;
}

std::string shown(fc::Real v) {
  std::array<char, 32> buf{};
  std::snprintf(buf.data(), buf.size(), "%.7g", static_cast<double>(v.to_float()));
  return buf.data();
}

Report check(Program program, std::string_view text) {
  Input input(program, text);
  try {
    switch (program) {
      case Program::lin1d: check_line(input); break;
      case Program::stripq: check_strip(input); break;
      default: check_plane(input); break;
    }
  } catch (const Stopped&) {
  } catch (const fc::Fatal& fatal) {
    // Text the reader cannot take: its own diagnostic, without the place, which the finding gives.
    if (fatal.kind() != fc::FatalKind::input) throw;
    const int line = input.last_line();
    std::string what = fatal.what();
    // The prefix is built from the reader's raw line count, not from line, which is held to at
    // least 1 and could differ from what the message carries.
    const std::string place = std::string(reader_source) + " line " + std::to_string(input.reader().line_number()) + ": ";
    if (what.starts_with(place)) what.erase(0, place.size());
    input.report().outline.stop_line = line;
    input.error(line, what + ": " + std::string(input.program_name()) + " stops here");
  }
  Report report = std::move(input.report());
  // The checks after reading go back to earlier lines, so findings do not arrive in line order.
  // The stable sort keeps those of one line in the order in which they were found.
  std::stable_sort(report.findings.begin(), report.findings.end(),
                   [](const Finding& a, const Finding& b) { return a.line < b.line; });
  return report;
}

std::string format_report(const Report& report, std::string_view file_name) {
  std::string text;
  for (const Finding& f : report.findings) {
    text += std::string(file_name) + ":" + std::to_string(f.line) + ": " +
            (f.severity == Severity::error ? "error: " : "warning: ") + f.message + "\n";
  }
  auto counted = [](int n, std::string_view what) {
    return std::to_string(n) + " " + std::string(what) + (n == 1 ? "" : "s");
  };
  text += "fieldcheck: " + counted(report.errors(), "error") + ", " + counted(report.warnings(), "warning") + "\n";
  return text;
}

}  // namespace fieldcheck

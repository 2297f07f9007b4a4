/*
 * Checks an input text against what a chosen program would do with it, and formats the result.
 * check() builds an Input, which holds the text both as counted lines, for looking things up, and
 * as the source of the reader. Values are taken through Read objects, which drive the reader and
 * record findings about how the values lie on the lines. A finding is known by its index, and
 * follows() uses two such indices to link a consequence to its cause. arranged() has to come last,
 * since it folds consequences under their causes, sorts by line and empties the Input.
 * format_report() turns the arranged Report into text.
 */
#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "checker.h"

namespace fieldcheck {

namespace {

// The name under which the programs' reader reports its input.
constexpr std::string_view reader_source = "input";

// Compares with the ASCII digits directly, so the answer depends on no locale and a negative char
// is no problem.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The lines as the reader counts them: ended by LF (a CR before it belongs to the terminator); a line
// that starts with Ctrl-Z ends the input.
std::vector<std::string_view> split_lines(std::string_view text) {
  // The lines are views into the caller's text, which has to outlive them.
  std::vector<std::string_view> lines;
  while (!text.empty() && text.front() != '\x1A') {
    const std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    // A CR is dropped only before an LF; one at the very end of a text without LF stays in the
    // line.
    if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // A last line without LF still counts. A text that ends in LF gets no empty line after it:
    // "a\n" is one line, "a\n\n" is two.
    if (lf == std::string_view::npos) break;
    text.remove_prefix(lf + 1);
  }
  return lines;
}

}  // namespace

// Text from the input in quotes, safe to print: other bytes than printable ASCII as \xNN, cut after 40.
std::string quoted(std::string_view text) {
  // Counts bytes of the input, not characters shown: 40 bytes that all need escaping come out as
  // 160 characters.
  constexpr std::size_t longest = 40;
  constexpr char hex[] = "0123456789abcdef";
  std::string shown(1, '"');
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Reached only when there is a 41st byte, so a text of exactly 40 is shown whole and without
    // dots.
    if (i == longest) {
      shown += "...";
      break;
    }
    // Where char is signed, a byte from 0x80 up would be negative and would index hex out of
    // bounds; the cast prevents that.
    const auto byte = static_cast<unsigned char>(text[i]);
    // The quote and the backslash are escaped too, so that the closing quote and each \x in the
    // output are unambiguous.
    if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
      shown += text[i];
    } else {
      // High half first: byte 0xE9 becomes \xe9.
      shown += {'\\', 'x', hex[byte >> 4], hex[byte & 0xF]};
    }
  }
  return shown + '"';
}

namespace {

// Looks at the top level of the list only; findings folded under a cause are counted by
// Report::consequences().
int count_of(const std::vector<Finding>& findings, Severity severity) {
  return static_cast<int>(std::count_if(findings.begin(), findings.end(),
                                        [&](const Finding& f) { return f.severity == severity; }));
}

}  // namespace

int Report::errors() const { return count_of(findings, Severity::error); }
int Report::warnings() const { return count_of(findings, Severity::warning); }
int Report::notes() const { return count_of(findings, Severity::note); }

// One level is enough, because arranged() puts each consequence directly under its root cause.
int Report::consequences() const {
  int n = 0;
  for (const Finding& f : findings) n += static_cast<int>(f.consequences.size());
  return n;
}

// lines_ holds views into the text passed in, so that text must live as long as the Input. reader_
// is built from source_, which therefore has to be initialised before it.
Input::Input(Program program, std::string_view text)
    : program_(program), lines_(split_lines(text)), source_(text), reader_(source_, std::string(reader_source), fc::Refusals::recorded) {}

// The index returned is the handle for follows(). It stays valid until arranged() reorders the
// findings.
std::size_t Input::error(Kind kind, int line, std::string message) {
  report_.findings.push_back({line, Severity::error, std::move(message), kind, {}});
  // cause_of_ runs parallel to the findings: whatever adds a finding must add an entry here, or
  // the links point at the wrong ones.
  cause_of_.push_back(no_cause);
  return report_.findings.size() - 1;
}

std::size_t Input::warning(Kind kind, int line, std::string message) {
  report_.findings.push_back({line, Severity::warning, std::move(message), kind, {}});
  cause_of_.push_back(no_cause);
  return report_.findings.size() - 1;
}

std::size_t Input::note(Kind kind, int line, std::string message) {
  report_.findings.push_back({line, Severity::note, std::move(message), kind, {}});
  cause_of_.push_back(no_cause);
  return report_.findings.size() - 1;
}

// For a program that stops at this place in its input: the line also goes into the outline as the
// stop line.
void Input::stop(Kind kind, int line, std::string message) {
  error(kind, line, std::move(message));
  report_.outline.stop_line = line;
  stopped_ = true;
}

// Ends the checking as stop() does but leaves the outline's stop line unset; read_segments uses it
// when the arithmetic, not the reading, ends the run.
void Input::fault(Kind kind, int line, std::string message) {
  error(kind, line, std::move(message));
  stopped_ = true;
}

// Does nothing without a refusal, and the flag keeps a second call from reporting the same one
// again.
void Input::report_refusal() {
  if (!reader_.refusal() || refusal_reported_) return;
  refusal_reported_ = true;
  // The reader's own diagnostic, without the place, which the finding gives.
  const int line = last_line();
  report_.outline.stop_line = line;
  error(Kind::unreadable, line, std::string(reader_.refusal()->said()) + ": " + std::string(program_name()) + " stops here");
}

// The first cause given wins, and a finding cannot be its own cause. Both arguments are indices of
// recorded findings; at() throws for others.
void Input::follows(std::size_t consequence, std::size_t cause) {
  if (consequence == cause || cause_of_.at(consequence) != no_cause) return;
  cause_of_.at(consequence) = cause;
}

// Gives the finding recorded first when several of the kind are on the line.
std::optional<std::size_t> Input::found_on(Kind kind, int n) const {
  for (std::size_t k = 0; k < report_.findings.size(); ++k) {
    if (report_.findings[k].kind == kind && report_.findings[k].line == n) return k;
  }
  return std::nullopt;
}

// commas_ holds indices into the findings; check_commas records at most one for a line, so the
// first match is the only one.
std::optional<std::size_t> Input::comma_on(int n) const {
  for (std::size_t k : commas_) {
    if (report_.findings[k].line == n) return k;
  }
  return std::nullopt;
}

// Works in three steps: link line-length findings to commas, find each finding's root cause, then
// move the findings into their new order. The linking has to come first, because the roots are
// computed from the links.
Report Input::arranged() {
  // A decimal comma explains what its line holds too many or too few values for.
  for (std::size_t k = 0; k < report_.findings.size(); ++k) {
    const Kind kind = report_.findings[k].kind;
    if (kind != Kind::long_line && kind != Kind::short_line) continue;
    // Linked here and not when found, since the comma check runs in Read's destructor, after
    // complete() has recorded its findings. A finding that already has a cause keeps it.
    if (const auto comma = comma_on(report_.findings[k].line)) follows(k, *comma);
  }
  // Each consequence goes under the cause that is itself no consequence.
  const std::size_t n = report_.findings.size();
  std::vector<std::size_t> root(n);
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t r = k;
    // Climbs the chain: if a long line follows from a short line and that from a decimal comma,
    // the root of the long line is the comma. A chain without a loop has fewer than n links, so
    // the step limit only matters for links that form a circle, where it ends the climb.
    for (std::size_t steps = 0; cause_of_[r] != no_cause && steps < n; ++steps) r = cause_of_[r];
    root[k] = r;
  }
  auto by_line = [](const Finding& a, const Finding& b) { return a.line < b.line; };
  std::vector<Finding> causes, others;
  std::vector<std::vector<Finding>> under(n);
  for (std::size_t k = 0; k < n; ++k) {
    // Consequences are moved out first, so that each root finds its list complete in the next
    // loop.
    if (root[k] != k) under[root[k]].push_back(std::move(report_.findings[k]));
  }
  for (std::size_t k = 0; k < n; ++k) {
    if (root[k] != k) continue;
    Finding f = std::move(report_.findings[k]);
    if (under[k].empty()) {
      others.push_back(std::move(f));
      continue;
    }
    std::stable_sort(under[k].begin(), under[k].end(), by_line);
    // The cause takes the smallest Severity among itself and its consequences, so the result
    // depends on the order of the enumerators.
    for (const Finding& c : under[k]) f.severity = std::min(f.severity, c.severity);
    f.consequences = std::move(under[k]);
    causes.push_back(std::move(f));
  }
  // The sort is stable, so findings on the same line stay in the order in which they were
  // recorded.
  std::stable_sort(causes.begin(), causes.end(), by_line);
  std::stable_sort(others.begin(), others.end(), by_line);
  Report report;
  report.outline = std::move(report_.outline);
  // Causes with consequences come before the rest, whatever their lines; each of the two groups is
  // in line order.
  report.findings = std::move(causes);
  for (Finding& f : others) report.findings.push_back(std::move(f));
  // The findings have been moved from, so the state that refers to them is cleared together;
  // indices handed out earlier are void from here on.
  report_ = Report{};
  cause_of_.clear();
  commas_.clear();
  return report;
}

// At least 1, so that a finding made before the reader has counted a line still names a line.
int Input::last_line() const { return std::max(reader_.line_number(), 1); }

// Splits line n at blanks, tabs and commas, up to the first slash. Null values are not
// represented: "1,,2/3" gives "1" and "2". Lines count from 1, and a number outside the text gives
// an empty list.
std::vector<std::string_view> Input::values(int n) const {
  std::vector<std::string_view> found;
  if (n < 1 || n > static_cast<int>(lines_.size())) return found;
  const std::string_view line = lines_[static_cast<std::size_t>(n - 1)];
  std::size_t begin = std::string_view::npos;
  // Runs one step past the last character, so that a value reaching to the end of the line is
  // closed like any other.
  for (std::size_t i = 0; i <= line.size(); ++i) {
    const bool end = i == line.size() || line[i] == '/';
    const bool separator = end || line[i] == ' ' || line[i] == '\t' || line[i] == ',';
    if (separator && begin != std::string_view::npos) {
      found.push_back(line.substr(begin, i - begin));
      // npos marks being between values; a second separator in a row then adds nothing.
      begin = std::string_view::npos;
    } else if (!separator && begin == std::string_view::npos) {
      begin = i;
    }
    if (end) break;
  }
  return found;
}

int Input::values_on_line(int n) const { return static_cast<int>(values(n).size()); }

// Looks strictly after line n, so 0 starts at the first line. A result of 0 means that no such
// line follows, as lines count from 1.
int Input::next_line_with_values(int n) const {
  for (int k = n + 1; k <= static_cast<int>(lines_.size()); ++k) {
    if (values_on_line(k) > 0) return k;
  }
  return 0;
}

// Examines the lines up to and including this one. commas_checked_ remembers how many are done, so
// reads that end on the same line do not report its comma twice.
void Input::check_commas(int through) {
  // The reader's line number may be past the last line, so it is limited to the lines there are.
  through = std::min(through, static_cast<int>(lines_.size()));
  for (; commas_checked_ < through; ++commas_checked_) {
    const std::string_view line = lines_[static_cast<std::size_t>(commas_checked_)];
    // Text after a slash is not examined; without a slash, find gives npos and the minimum is the
    // whole line.
    const std::size_t slash = std::min(line.find('/'), line.size());
    // The bounds make sure that the comma has a neighbour on each side; written as i + 1 < slash,
    // the test also holds for an empty line, where slash - 1 would wrap around.
    for (std::size_t i = 1; i + 1 < slash; ++i) {
      if (line[i] != ',' || !is_digit(line[i - 1]) || !is_digit(line[i + 1])) continue;
      // Widens to the blanks or tabs around the comma. In "2,5 7" the comma is at 1, begin ends at
      // 0 and end at 3, so the message names the values "2" and "5" and suggests "2.5".
      std::size_t begin = i - 1;
      while (begin > 0 && line[begin - 1] != ' ' && line[begin - 1] != '\t') --begin;
      std::size_t end = i + 1;
      while (end < slash && line[end] != ' ' && line[end] != '\t') ++end;
      const std::string_view before = line.substr(begin, i - begin), after = line.substr(i + 1, end - i - 1);
      std::string message = quoted(line.substr(begin, end - begin)) + " has a comma between two digits: " +
                            std::string(program_name()) + " reads the two values " + quoted(before) + " and " +
                            quoted(after) + " where " + quoted(std::string(before) + "." + std::string(after)) +
                            " is probably meant; write a decimal point, or a blank after the comma if two values "
                            "are meant";
      // commas_checked_ is still the index of this line, counted from 0, hence the + 1 for the
      // line number.
      commas_.push_back(error(Kind::decimal_comma, commas_checked_ + 1, std::move(message)));
      // One comma is enough for a line; further ones would repeat the advice.
      break;
    }
  }
}

// Opens a read on the shared reader, which the destructor closes. One Read has to be gone before
// the next begins, so callers put each in its own scope.
Read::Read(Input& input, std::string what) : input_(input), what_(std::move(what)) { input_.reader().begin(); }

Read::~Read() {
  // Done in the destructor so that it happens on every way out of a check, also when the read was
  // cut short.
  input_.check_commas(input_.reader().line_number());
  input_.reader().end();
}

// An item that the reader refused is not taken.
bool Read::note(std::string_view name, fc::ItemResult result) {
  if (input_.reader().refusal()) return false;
  // An item at the end of the input is recorded too: item() looks at the last entry to see that
  // nothing more can be taken.
  taken_.push_back({std::string(name), input_.reader().line_number(), result});
  return result != fc::ItemResult::ended;
}

bool Read::item(std::int32_t& v, std::string_view name) {
  // Once the input has ended or the checking has stopped, the reader is not asked again and v
  // stays as it was.
  if (input_.stopped() || (!taken_.empty() && taken_.back().result == fc::ItemResult::ended)) return false;
  return note(name, input_.reader().item(v));
}

bool Read::item(fc::Real& v, std::string_view name) {
  if (input_.stopped() || (!taken_.empty() && taken_.back().result == fc::ItemResult::ended)) return false;
  float f = v.to_float();
  const fc::ItemResult result = input_.reader().item(f);
  // Only a filled item changes v, so a value not given keeps what the caller put there.
  if (result == fc::ItemResult::filled) v = fc::Real::from_float(f);
  return note(name, result);
}

// Finds items by name, so the caller must spell the name exactly as in its call of item(). True
// means that the item was passed over and has its starting value.
bool Read::kept(std::string_view name) const {
  return std::any_of(taken_.begin(), taken_.end(), [&](const Taken& t) {
    return t.name == name && t.result == fc::ItemResult::kept;
  });
}

// The line of the first item taken, which can lie after blank lines; with no item taken it falls
// back on the reader's line.
int Read::first_line() const { return taken_.empty() ? input_.last_line() : std::max(taken_.front().line, 1); }

int Read::last_line() const { return taken_.empty() ? input_.last_line() : std::max(taken_.back().line, 1); }

// Call it after the last item and while the Read is alive. It warns about a read spread over
// several lines and about values left over, but returns false only if the reader refused
// something.
bool Read::complete() {
  const int first = first_line();
  std::string later;
  for (std::size_t k = 0; k < taken_.size(); ++k) {
    const Taken& t = taken_[k];
    // What remains are the items that had to be fetched from later lines.
    if (t.line == first) continue;
    // Items from one line are named together: "x and y come from line 4".
    std::string names = t.name;
    while (k + 1 < taken_.size() && taken_[k + 1].line == t.line) names += ", " + taken_[++k].name;
    later += (later.empty() ? "" : "; ") + names + " from line " + std::to_string(t.line);
  }
  std::optional<std::size_t> short_line;
  if (!later.empty()) {
    int on_first = 0;
    for (const Taken& t : taken_) on_first += t.line == first ? 1 : 0;
    short_line = input_.warning(Kind::short_line, first, "this line holds " + std::to_string(on_first) + " of the " + std::to_string(taken_.size()) +
                              " values of " + what_ + ", so the read goes on into the next lines: " + later +
                              "; complete the line");
  }
  const bool more = input_.reader().more_on_line();
  // Tested after the look at the rest of the line, so that a refusal met there counts as well.
  if (input_.reader().refusal()) return false;
  if (more) {
    const int last = last_line();
    // What is left on the last line of a read that went on into it follows from the first line's shortness.
    const std::size_t left = input_.warning(Kind::long_line, last, last == first ? "this line holds more values than the " + std::to_string(taken_.size()) +
                                             " of " + what_ + ": the rest of the line is ignored"
                                       : "the read of " + what_ + " that begins on line " + std::to_string(first) +
                                             " ends inside this line: the rest of the line is ignored");
    if (short_line) input_.follows(left, *short_line);
  }
  return true;
}

// Writes the word and up to 12 numbers: {3, 4} gives "elements 3 4", and a 13th number is replaced
// by dots.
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
  // Seven significant digits; the longest form, such as -1.234567e-38, has 13 characters and fits
  // the buffer.
  std::snprintf(buf.data(), buf.size(), "%.7g", static_cast<double>(v.to_float()));
  return buf.data();
}

Report check(Program program, std::string_view text) {
  Input input(program, text);
  switch (program) {
    case Program::lin1d: check_line(input); break;
    case Program::stripq: check_strip(input); break;
    // Every program other than the two above goes through the plane check.
    default: check_plane(input); break;
  }
  // A refusal makes the checks return early without a finding of their own, so it is added here,
  // before arranged() takes the findings away.
  input.report_refusal();
  return input.arranged();
}

namespace {

// What a kind of finding is called in the note of a cause, for one and for more.
struct KindName {
  Kind kind;
  std::string_view one, many;
};

// A kind missing here would be counted in the note's total but not named. The size has to match
// the entries, as a spare slot would be filled with zeros and an empty name.
constexpr std::array<KindName, 22> kind_names = {{
    {Kind::unreadable, "text that cannot be read", "texts that cannot be read"},
    {Kind::input_ended, "the end of the input inside a list", "ends of the input inside a list"},
    {Kind::capacity, "a capacity exceeded", "capacities exceeded"},
    {Kind::node_number, "a node number out of range", "node numbers out of range"},
    {Kind::node_count, "an element of a node count without element matrices",
     "elements of node counts without element matrices"},
    {Kind::shape, "an element of no area, folded or numbered clockwise",
     "elements of no area, folded or numbered clockwise"},
    {Kind::unused_node, "a node in no element", "nodes in no element"},
    {Kind::unheld_part, "a part of the mesh without a prescribed potential",
     "parts of the mesh without a prescribed potential"},
    {Kind::short_line, "a line with fewer values than its read takes", "lines with fewer values than their read takes"},
    {Kind::long_line, "a line with more values than its read takes", "lines with more values than their read takes"},
    {Kind::decimal_comma, "a decimal comma", "decimal commas"},
    {Kind::list_end, "a list that ends where it may not be meant to", "lists that end where they may not be meant to"},
    {Kind::unread_lines, "lines that are not read", "lines that are not read"},
    {Kind::repetition, "a repetition", "repetitions"},
    {Kind::node_order, "a triangle with its nodes out of order", "triangles with their nodes out of order"},
    {Kind::node_places, "a triangle with nodes off their places", "triangles with nodes off their places"},
    {Kind::curved_sides, "triangles with curved sides", "triangles with curved sides"},
    {Kind::material, "a material number other than 0 and 1", "material numbers other than 0 and 1"},
    {Kind::not_given, "a value not given", "values not given"},
    {Kind::segment, "a segment refused or of no length", "segments refused or of no length"},
    {Kind::parameters, "a value of the first line out of range", "values of the first line out of range"},
    {Kind::numbering, "a numbering of large profile", "numberings of large profile"},
}};

std::string lines_of(int first, int last) {
  return first == last ? "line " + std::to_string(first)
                       : "lines " + std::to_string(first) + " to " + std::to_string(last);
}

// "33 findings follow from this and are not shown one by one: 28 nodes in no element (lines 18 to 45), ..."
std::string consequences_note(const Finding& cause) {
  std::string text = std::to_string(cause.consequences.size()) +
                     (cause.consequences.size() == 1 ? " finding follows" : " findings follow") +
                     " from this: ";
  // Kind by kind, in the order of their first lines.
  struct Group {
    const KindName* name;
    int count, first, last;
  };
  std::vector<Group> groups;
  for (const KindName& name : kind_names) {
    Group g{&name, 0, 0, 0};
    for (const Finding& f : cause.consequences) {
      if (f.kind != name.kind) continue;
      // The first finding of the kind sets the start, since the initial 0 would otherwise always
      // be the minimum.
      g.first = g.count == 0 ? f.line : std::min(g.first, f.line);
      g.last = std::max(g.last, f.line);
      ++g.count;
    }
    if (g.count > 0) groups.push_back(g);
  }
  // Kinds that start on the same line stay in the order of the table.
  std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.first < b.first; });
  for (std::size_t k = 0; k < groups.size(); ++k) {
    const Group& g = groups[k];
    text += k == 0 ? "" : ", ";
    text += g.count == 1 ? std::string(g.name->one) : std::to_string(g.count) + " " + std::string(g.name->many);
    text += " (" + lines_of(g.first, g.last) + ")";
  }
  return text + "; check again once it is mended";
}

std::string_view severity_word(Severity s) {
  switch (s) {
    case Severity::error: return "error: ";
    case Severity::warning: return "warning: ";
    case Severity::note: return "note: ";
  }
  // Reached only for a value that is none of the enumerators.
  return "";
}

}  // namespace

// Expects a report from arranged(), where consequences are already folded. Each cause is followed
// by one note that sums them up.
std::string format_report(const Report& report, std::string_view file_name) {
  std::string text;
  auto line = [&](int n, Severity s, const std::string& message) {
    text += std::string(file_name) + ":" + std::to_string(n) + ": " + std::string(severity_word(s)) + message + "\n";
  };
  for (const Finding& f : report.findings) {
    line(f.line, f.severity, f.message);
    if (!f.consequences.empty()) line(f.line, Severity::note, consequences_note(f));
  }
  auto counted = [](int n, std::string_view what) {
    return std::to_string(n) + " " + std::string(what) + (n == 1 ? "" : "s");
  };
  // Errors and warnings are given even when 0, notes only if there are some. The summary notes
  // written above are not findings and are not counted.
  text += "fieldcheck: " + counted(report.errors(), "error") + ", " + counted(report.warnings(), "warning");
  if (report.notes() > 0) text += ", " + counted(report.notes(), "note");
  if (const int more = report.consequences(); more > 0) {
    std::vector<int> causes;
    for (const Finding& f : report.findings) {
      if (!f.consequences.empty()) causes.push_back(f.line);
    }
    text += "; " + std::to_string(more) + (more == 1 ? " more follows" : " more follow") + " from line" +
            (causes.size() == 1 ? " " : "s ");
    for (std::size_t k = 0; k < causes.size(); ++k) {
      text += (k == 0 ? "" : k + 1 == causes.size() ? " and " : ", ") + std::to_string(causes[k]);
    }
  }
  return text + "\n";
}

}  // namespace fieldcheck

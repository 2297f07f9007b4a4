#include "report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <optional>
#include <span>

#include <fast_float/fast_float.h>

#include "console.h"
#include "format_columns.h"
#include "hiorder_common.h"
#include "lin1d.h"
#include "lintri.h"
#include "reader.h"
#include "satmag.h"
#include "stripq.h"

namespace fieldplot {

ReportError::ReportError(int line, const std::string& what) : std::runtime_error(what), line_(line) {}

std::string_view program_name(Program p) {
  return p == Program::hiorder || p == Program::hiordtri ? "hiorder/hiordtri" : fc::name_of(p);
}

namespace {

// Only the blank character is stripped. A tab stays in the text and makes the numeric cell holding
// it unreadable.
std::string_view rtrim(std::string_view s) {
  const std::size_t end = s.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view{} : s.substr(0, end + 1);
}

std::string_view trim(std::string_view s) {
  const std::size_t begin = s.find_first_not_of(' ');
  return begin == std::string_view::npos ? std::string_view{} : rtrim(s.substr(begin));
}

// The offending text as a message shows it: quoted, unprintable bytes as '?', long lines cut.
std::string shown(std::string_view s) {
  constexpr std::size_t longest = 60;
  std::string out = "'";
  for (std::size_t i = 0; i < s.size() && i < longest; ++i) {
    // The cast matters where char is signed: a byte such as 0xe9 would otherwise compare as a
    // negative number.
    const unsigned char c = static_cast<unsigned char>(s[i]);
    out += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
  }
  if (s.size() > longest) out += "...";
  return out + "'";
}

// One output record of the program with its carriage-control character removed.
struct Record {
  // Counts input lines from 1. Dropped lines leave gaps in the sequence, so a message still points
  // at the right place in the input.
  int line;
  std::string text;
};

// Where a reading stopped: the first refusal of the report.  Each step of the reading returns once the
// report is refused, so that what would have followed is neither read nor refused again.
class Stop {
 public:
  void refuse(int line, const std::string& what) {
    if (!refusal_) refusal_.emplace(line, what);
  }
  bool refused() const { return refusal_.has_value(); }
  const ReportError& refusal() const { return *refusal_; }

 private:
  std::optional<ReportError> refusal_;
};

// The cause on the line "program: the solution is not to be trusted: why" of standard error.
std::optional<std::string_view> doubt_of(std::string_view l) {
  const std::size_t colon = l.find(": ");
  if (colon == std::string_view::npos || colon == 0 || l.substr(0, colon).find(' ') != std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view said = l.substr(colon + 2);
  if (!said.starts_with(fc::untrustworthy_lead)) return std::nullopt;
  return said.substr(fc::untrustworthy_lead.size());
}

std::vector<Record> records_of(std::string_view text, OutputMode mode, int& lines, std::string& doubt, Stop& stop) {
  std::vector<Record> records;
  int line = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find('\n', pos);
    std::string_view l = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    pos = end == std::string_view::npos ? text.size() : end + 1;
    ++line;
    // No program writes a line of more than 80 characters; the programs' reader's limit bounds the text.
    if (l.size() > fc::longest_line + (end != std::string_view::npos && l.ends_with('\r') ? 1 : 0)) {
      stop.refuse(line, "the line is longer than the " + std::to_string(fc::longest_line) +
                            " characters a line may have: " + shown(l));
      return records;
    }
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    // The end message, and the line before it on a solution not to be trusted, when standard error was
    // sent to the same file.
    if (trim(l) == "STOP") continue;
    if (const auto why = doubt_of(l)) {
      doubt = *why;
      continue;
    }
    if (mode == OutputMode::terminal) {
      if (line > 1) records.push_back({line, std::string(l)});
    } else if (l.empty()) {
      records.push_back({line, ""});  // a blank record whose blank an editor trimmed
    } else if (l[0] != ' ') {
      stop.refuse(line, "in file mode every line starts with the carriage-control blank, found " + shown(l));
      return records;
    } else {
      records.push_back({line, std::string(l.substr(1))});
    }
  }
  lines = line;
  return records;
}

// An error report record reads "Error  in  routine NAME, error number N" (a6 and i5 fields).
constexpr std::string_view error_lead = "Error  in  routine ";
constexpr std::string_view error_middle = ", error number ";

// An empty string is not a field of asterisks; without the first test it would pass, since it
// holds no other character either.
bool all_stars(std::string_view s) { return !s.empty() && s.find_first_not_of('*') == std::string_view::npos; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Needs a non-empty, trimmed string, because s[0] is read at once. A plus sign, an inner blank or
// a lone minus makes it fail, and v is then left as it was.
bool convert_integer(std::string_view s, double& v) {
  std::size_t i = (s[0] == '-') ? 1 : 0;
  if (i == s.size()) return false;
  for (std::size_t k = i; k < s.size(); ++k) {
    if (!is_digit(s[k])) return false;
  }
  long long n = 0;
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc{} || ptr != s.data() + s.size()) return false;
  v = static_cast<double>(n);
  return true;
}

// A real as the F, E and G descriptors print it: an optional minus, digits with a point, and an exponent
// either as E and a signed number or, past two digits, as the sign and three digits alone (1.23-100).
bool convert_real(std::string_view s, double& v) {
  std::string text;
  std::size_t i = 0;
  if (s[i] == '-' || s[i] == '+') {
    if (s[i] == '-') text += '-';
    ++i;
  }
  std::size_t digits = 0;
  for (; i < s.size() && is_digit(s[i]); ++i, ++digits) text += s[i];
  if (i < s.size() && s[i] == '.') {
    text += s[i++];
    for (; i < s.size() && is_digit(s[i]); ++i, ++digits) text += s[i];
  }
  if (digits == 0) return false;
  if (i < s.size()) {
    const char c = s[i];
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
      ++i;
    } else if (c != '+' && c != '-') {
      return false;
    }
    text += 'e';
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) text += s[i++];
    std::size_t exponent_digits = 0;
    for (; i < s.size() && is_digit(s[i]); ++i, ++exponent_digits) text += s[i];
    if (exponent_digits == 0) return false;
  }
  if (i != s.size()) return false;
  // The text holds digits only: an infinity is a value beyond the largest finite one.
  double x = 0;
  const auto [ptr, ec] = fast_float::from_chars(text.data(), text.data() + text.size(), x);
  if (ec != std::errc{} || ptr != text.data() + text.size() || std::isinf(x)) return false;
  v = x;
  return true;
}

// The columns of each table line, from the format text with which the program writes it.  The node and
// fixed potential echoes of the two-dimensional programs are one layout, read alike.
static_assert(lintri::node_echo == hiorder::node_line && lintri::node_echo == satmag::node_row);
static_assert(lintri::fixed_echo == hiorder::fixed_line && lintri::fixed_echo == satmag::fixed_row);
const std::vector<Column> node_row = record_columns(lintri::node_echo);
const std::vector<Column> lintri_element_row = record_columns(lintri::element_echo);
const std::vector<Column> satmag_element_row = record_columns(satmag::element_row);
const std::vector<Column> hiorder_element_row = record_columns(hiorder::element_line);
const std::vector<Column> fixed_row = record_columns(lintri::fixed_echo);
const std::vector<Column> lintri_solution_row = record_columns(lintri::solution_table);
const std::vector<Column> hiorder_solution_row = record_columns(hiorder::solution_table);
const std::vector<Column> satmag_solution_row = record_columns(satmag::solution_table);
const std::vector<Column> lin1d_row = record_columns(lin1d::comparison_line);
const std::vector<Column> stripq_row = record_columns(stripq::density_line);

// The columns of a line that ends after its first `values` values: the list of its write statement ran
// out there (stripq's total charge line, hiorder's element line after its node numbers).
std::vector<Column> first_values(std::span<const Column> layout, std::size_t values) {
  std::vector<Column> columns;
  for (const Column& c : layout) {
    if (values == 0) break;
    columns.push_back(c);
    if (c.kind != Kind::blank) --values;
  }
  return columns;
}

const std::vector<Column> stripq_total = first_values(stripq_row, 2);
// satmag's Newton line: newt, B max, dampg and three of the five E fields.
const std::vector<Column> newton_row = first_values(record_columns(satmag::newton_row), 6);
// hiorder's element line up to its node numbers: element number, node count and source.
constexpr std::size_t hiorder_element_lead = 3;

// The width of the field of a line's first value, its number.
int number_width(std::span<const Column> layout) {
  for (const Column& c : layout) {
    if (c.kind != Kind::blank) return c.width;
  }
  return 0;
}

constexpr int max_element_nodes = fc::facts_of(fc::Program::hiorder).capacity.element_nodes;

// The values of a line laid out as `layout`, or nothing when the line does not have that layout.  Blanks
// trimmed off the end of the line count as the blanks they were.
std::optional<std::vector<Number>> fields(std::string_view text, std::span<const Column> layout) {
  // For node_row the total is 3 + 2 + 10 + 2 + 10 = 27. Columns are cut by position and not at
  // blanks, because neighbouring numbers that fill their fields touch each other.
  std::size_t total = 0;
  for (const Column& f : layout) total += static_cast<std::size_t>(f.width);
  text = rtrim(text);
  if (text.size() > total) return std::nullopt;
  std::string line(text);
  // Padding to the full width keeps the substr calls below in range on a shortened line.
  line.resize(total, ' ');
  std::vector<Number> values;
  std::size_t pos = 0;
  for (const Column& f : layout) {
    const std::string_view cell = std::string_view(line).substr(pos, static_cast<std::size_t>(f.width));
    pos += static_cast<std::size_t>(f.width);
    const std::string_view t = trim(cell);
    if (f.kind == Kind::blank) {
      if (!t.empty()) return std::nullopt;
      continue;
    }
    // A blank numeric cell rejects the layout. This is what tells a short table line from a longer
    // one: a 27-character stripq line padded to lin1d's 51 has nothing in its third real column.
    if (t.empty()) return std::nullopt;
    // An overflowed field still has the right layout; it becomes an empty Number in its place, so
    // the later indexes do not shift.
    if (all_stars(t)) {
      values.push_back(std::nullopt);
      continue;
    }
    double v = 0.0;
    if (!(f.kind == Kind::integer ? convert_integer(t, v) : convert_real(t, v))) return std::nullopt;
    values.push_back(v);
  }
  return values;
}

// Meant for values from integer columns. The widest is seven characters, so the number fits an int
// and the cast drops no fraction.
Count count_of(const Number& n) {
  if (!n) return std::nullopt;
  return static_cast<int>(*n);
}

// The records of a report with the blank records and the error reports taken out of the way.
class Cursor {
 public:
  Cursor(std::vector<Record> records, std::vector<ErrorReport>& errors, int lines, Stop& stop)
      : records_(std::move(records)), errors_(errors), lines_(lines), stop_(stop) {}

  // The next record that holds a table line or a heading; nullptr at the end of the report, and once the
  // report is refused (an error report that is none refuses it).
  const Record* next() {
    while (pos_ < records_.size() && !stop_.refused()) {
      const Record& r = records_[pos_];
      if (trim(r.text).empty()) {
        ++pos_;
      } else if (r.text.starts_with(error_lead)) {
        if (!error_report(r)) return nullptr;
        ++pos_;
      } else {
        return &r;
      }
    }
    return nullptr;
  }

  void take() { ++pos_; }
  int last_line() const { return lines_; }
  Stop& stop() const { return stop_; }

 private:
  // The error report of the record, collected; false where the record is not one.
  bool error_report(const Record& r) {
    const std::string_view t = rtrim(r.text);
    const std::string_view name = t.size() >= error_lead.size() + 6 ? t.substr(error_lead.size(), 6) : "";
    const std::string_view rest = t.size() >= error_lead.size() + 6 ? t.substr(error_lead.size() + 6) : "";
    const std::string_view routine = trim(name);
    const bool name_ok = !routine.empty() && std::all_of(routine.begin(), routine.end(), [](char c) {
      return (c >= 'A' && c <= 'Z') || is_digit(c);
    });
    if (name_ok && rest.starts_with(error_middle)) {
      constexpr Column number[] = {{Kind::integer, 5}};  // the i5 of ERRMSG's format
      if (const auto v = fields(rest.substr(error_middle.size()), number)) {
        errors_.push_back({r.line, std::string(routine), count_of((*v)[0])});
        return true;
      }
    }
    stop_.refuse(r.line, "an error report reads 'Error  in  routine NAME, error number N', found " + shown(t));
    return false;
  }

  std::vector<Record> records_;
  std::vector<ErrorReport>& errors_;
  int lines_;
  Stop& stop_;
  std::size_t pos_ = 0;
};

// The headings of the three two-dimensional solvers, carriage control removed.
struct Headings {
  Program program;
  std::string_view node_title, node_columns;
  std::string_view element_title, element_columns;
  std::string_view fixed_title, fixed_columns;
  std::string_view newton_title, newton_columns;  // empty where the program has no Newton table
  std::string_view final_title, final_columns;
  const std::vector<Column>* solution_row;
};

constexpr Headings lintri_headings{
    Program::lintri,
    "       Input node list",     "  n        x           y",
    "     Input element list",    "  i     j     k      Source",
    "    Input fixed potentials", "     node            value",
    "",                           "",
    "           Final solution",  "  i        x         y       potential",
    &lintri_solution_row,
};
constexpr Headings hiorder_headings{
    Program::hiorder,
    "       Input node list",      " Node      x           y",
    "        Input element list",  " No   Nodes  Source  Element node numbers",
    "   Input fixed potentials",   "     Node            Value",
    "",                            "",
    "           Final solution",   "  i        x         y       Potential",
    &hiorder_solution_row,
};
constexpr Headings satmag_headings{
    Program::satmag,
    "       Input node list",            "  n        x           y",
    "     Input element list",           "  i     j     k      Source   Material",
    "   Input fixed potentials",         "     node            value",
    "               Newton iteration",   "newt    B max   dampg   stepnorm    potnorm     convgc",
    "           Final solution",         "  i        x         y       potential",
    &satmag_solution_row,
};

using Heading = std::string_view Headings::*;

std::string ends_before(std::string_view what) { return "the report ends before " + std::string(what); }

// Reads the two-dimensional report: echo tables, satmag's Newton table, final solution.
class FieldReader {
 public:
  FieldReader(Cursor& c, Field& f, const std::vector<ErrorReport>& errors)
      : c_(c), stop_(c.stop()), f_(f), errors_(errors) {}

  // The program that wrote the report; meaningless once the report is refused.
  Program read() {
    const bool echoed = heading(&Headings::node_title, "the node list heading") &&
                        heading(&Headings::node_columns, "the node list column heading") && nodes() &&
                        heading(&Headings::element_title, "the element list heading") &&
                        heading(&Headings::element_columns, "the element list column heading") && elements() &&
                        something_to_draw() && heading(&Headings::fixed_title, "the fixed potential heading") &&
                        heading(&Headings::fixed_columns, "the fixed potential column heading") && fixed();
    if (!echoed) return candidates_.front()->program;
    if (!candidates_.front()->newton_title.empty()) {
      if (!(heading(&Headings::newton_title, "the Newton iteration heading") &&
            heading(&Headings::newton_columns, "the Newton iteration column heading") && newton())) {
        return candidates_.front()->program;
      }
    }
    if (heading(&Headings::final_title, "the final solution heading") &&
        heading(&Headings::final_columns, "the final solution column heading")) {
      solution();
    }
    return candidates_.front()->program;
  }

 private:
  // Each step below reads its part of the report and returns whether the reading goes on: false once it
  // has refused the report.
  bool refuse(int line, const std::string& what) {
    stop_.refuse(line, what);
    return false;
  }

  // A heading line; it also narrows down the programs that can have written the report.
  bool heading(Heading which, std::string_view what) {
    const Record* r = c_.next();
    if (r == nullptr) return refuse(c_.last_line(), ends_before(what) + errors_so_far());
    std::vector<const Headings*> left;
    for (const Headings* h : candidates_) {
      if (rtrim(r->text) == h->*which) left.push_back(h);
    }
    if (left.empty()) {
      std::string expected;
      for (const Headings* h : candidates_) {
        const std::string quoted = shown(h->*which);
        if (expected.find(quoted) == std::string::npos) expected += (expected.empty() ? "" : " or ") + quoted;
      }
      return refuse(r->line, "expected " + std::string(what) + " " + expected + ", found " + shown(r->text));
    }
    candidates_ = left;
    line_ = r->line;
    c_.take();
    if (which == &Headings::element_columns) element_line_ = line_;
    return true;
  }

  // The next table line of a list that ends at the heading `next`; nullptr at that heading, and where the
  // report is refused (the list ends before the heading).
  const Record* row(Heading next) {
    const Record* r = c_.next();
    if (r == nullptr) {
      refuse(c_.last_line(), ends_before("the heading " + shown(heading_text(next))) + errors_so_far());
      return nullptr;
    }
    if (trim(r->text) == trim(candidates_.front()->*next)) return nullptr;
    line_ = r->line;
    return r;
  }

  bool not_a_row(const Record& r, std::string_view what, Heading next) {
    return refuse(r.line, "expected " + std::string(what) + " or the heading " + shown(heading_text(next)) +
                              ", found " + shown(r.text));
  }

  std::string_view heading_text(Heading h) const { return trim(candidates_.front()->*h); }

  // Tells the reader why a report may have stopped early, for example " (the run reported MESHIN
  // 12, CHLSKY 3)". The result is empty when no error was collected, so callers append it
  // unconditionally.
  std::string errors_so_far() const {
    std::string s;
    for (const ErrorReport& e : errors_) {
      s += (s.empty() ? " (the run reported " : ", ") + e.routine + " " +
           (e.number ? std::to_string(*e.number) : std::string("*****"));
    }
    return s.empty() ? s : s + ")";
  }

  // The node of a node number, in the node list: into `n`.
  bool node_number(const Number& v, const Record& r, std::string_view where, int& n) {
    const Count given = count_of(v);
    const int nnodes = static_cast<int>(f_.x.size());
    if (!given || *given < 1 || *given > nnodes) {
      return refuse(r.line, std::string(where) + " names node " + (given ? std::to_string(*given) : "***") +
                                ", outside the node list 1.." + std::to_string(nnodes));
    }
    n = *given;
    return true;
  }

  // A line's own number, which follows from its place in the table.  A number too long for its field
  // is printed as asterisks (element 1000 under i3), and then the place alone tells it.
  bool expect_number(const Number& v, int expected, int width, const Record& r, std::string_view what) {
    const bool overflowed = !v && std::to_string(expected).size() > static_cast<std::size_t>(width);
    if (!overflowed && count_of(v) != expected) {
      return refuse(r.line, std::string(what) + " should be numbered " + std::to_string(expected) + ", found " +
                                shown(r.text));
    }
    return true;
  }

  bool nodes() {
    while (const Record* r = row(&Headings::element_title)) {
      const auto v = fields(r->text, node_row);
      if (!v) return not_a_row(*r, "a node line", &Headings::element_title);
      if (!expect_number((*v)[0], static_cast<int>(f_.x.size()) + 1, number_width(node_row), *r, "the node line")) {
        return false;
      }
      f_.x.push_back((*v)[1]);
      f_.y.push_back((*v)[2]);
      c_.take();
    }
    return !stop_.refused();
  }

  bool elements() {
    const Program p = candidates_.front()->program;
    while (const Record* r = row(&Headings::fixed_title)) {
      Element e;
      if (p == Program::hiorder) {
        if (!hiorder_element(*r, e)) return false;
      } else {
        const auto v = fields(r->text, p == Program::satmag ? std::span<const Column>(satmag_element_row)
                                                            : std::span<const Column>(lintri_element_row));
        if (!v) return not_a_row(*r, "an element line", &Headings::fixed_title);
        for (std::size_t k = 0; k < 3; ++k) {
          if (!add_node((*v)[k], *r, e)) return false;
        }
        e.source = (*v)[3];
        if (p == Program::satmag) e.material = count_of((*v)[4]);
      }
      f_.elements.push_back(std::move(e));
      c_.take();
    }
    return !stop_.refused();
  }

  // The node lists of the echo, which the rest of the report is drawn on.
  bool something_to_draw() {
    if (f_.x.empty()) return refuse(element_line_, "the node list is empty: there is nothing to draw");
    if (f_.elements.empty()) return refuse(element_line_, "the element list is empty: there is nothing to draw");
    return true;
  }

  // A node number of an element, which may have overflowed its field; in range where it was printed.
  bool add_node(const Number& v, const Record& r, Element& e) {
    int n = 0;
    if (v && !node_number(v, r, "the element line", n)) return false;
    e.nodes.push_back(v ? Count(n) : std::nullopt);
    return true;
  }

  bool hiorder_element(const Record& r, Element& e) {
    const std::string_view text = rtrim(r.text);
    const std::vector<Column> lead = first_values(hiorder_element_row, hiorder_element_lead);
    std::size_t lead_width = 0;
    for (const Column& c : lead) lead_width += static_cast<std::size_t>(c.width);
    const auto v = fields(text.substr(0, std::min(lead_width, text.size())), lead);
    if (!v || text.size() <= lead_width) return not_a_row(r, "an element line", &Headings::fixed_title);
    if (!expect_number((*v)[0], static_cast<int>(f_.elements.size()) + 1, number_width(lead), r, "the element line")) {
      return false;
    }
    const Count nn = count_of((*v)[1]);
    if (!nn || *nn < 1 || *nn > max_element_nodes) {
      return refuse(r.line, "an element has 1 to 15 nodes, found " + shown(text));
    }
    // The node numbers stand in fields of their own, which run together from 100 on.
    const std::vector<Column> layout = first_values(hiorder_element_row, hiorder_element_lead + *nn);
    std::size_t width = 0;
    for (const Column& c : layout) width += static_cast<std::size_t>(c.width);
    const auto all = text.size() == width ? fields(text, layout) : std::nullopt;
    if (!all) {
      return refuse(r.line, "the element line should list " + std::to_string(*nn) + " node numbers, found " +
                                shown(text));
    }
    for (std::size_t k = hiorder_element_lead; k < all->size(); ++k) {
      if (!add_node((*all)[k], r, e)) return false;
    }
    e.source = (*v)[2];
    return true;
  }

  bool fixed() {
    const Heading next =
        candidates_.front()->newton_title.empty() ? &Headings::final_title : &Headings::newton_title;
    while (const Record* r = row(next)) {
      const auto v = fields(r->text, fixed_row);
      if (!v) return not_a_row(*r, "a fixed potential line", next);
      int node = 0;
      if (!node_number((*v)[0], *r, "the fixed potential line", node)) return false;
      f_.fixed.push_back({node, (*v)[1]});
      c_.take();
    }
    return !stop_.refused();
  }

  bool newton() {
    while (const Record* r = row(&Headings::final_title)) {
      const auto v = fields(r->text, newton_row);
      if (!v) return not_a_row(*r, "a Newton iteration line", &Headings::final_title);
      const int newt = static_cast<int>(f_.newton.size()) + 1;
      if (!expect_number((*v)[0], newt, number_width(newton_row), *r, "the Newton iteration line")) return false;
      f_.newton.push_back({newt, (*v)[1], (*v)[2], (*v)[3], (*v)[4], (*v)[5]});
      c_.take();
    }
    return !stop_.refused();
  }

  bool solution() {
    const std::size_t nnodes = f_.x.size();
    while (const Record* r = c_.next()) {
      const std::vector<Column>& layout = *candidates_.front()->solution_row;
      const auto v = fields(r->text, layout);
      const std::size_t i = f_.potential.size();
      if (!v || i == nnodes) {
        return refuse(r->line, "expected a line of the final solution for one of the " + std::to_string(nnodes) +
                                   " nodes, found " + shown(r->text));
      }
      if (!expect_number((*v)[0], static_cast<int>(i) + 1, number_width(layout), *r, "the final solution line")) {
        return false;
      }
      if ((*v)[1] != f_.x[i] || (*v)[2] != f_.y[i]) {
        return refuse(r->line, "the final solution gives node " + std::to_string(i + 1) +
                                   " other coordinates than the node list: " + shown(r->text));
      }
      f_.potential.push_back((*v)[3]);
      c_.take();
    }
    if (stop_.refused()) return false;
    if (f_.potential.size() != nnodes) {
      return refuse(c_.last_line(), "the final solution ends after " + std::to_string(f_.potential.size()) +
                                        " of the " + std::to_string(nnodes) + " nodes" + errors_so_far());
    }
    return true;
  }

  Cursor& c_;
  Stop& stop_;
  Field& f_;
  const std::vector<ErrorReport>& errors_;  // gathered by the cursor; quoted when the report breaks off
  std::vector<const Headings*> candidates_{&lintri_headings, &hiorder_headings, &satmag_headings};
  int line_ = 0;
  int element_line_ = 0;  // the line of the element list's column heading
};

// lin1d: the 101 lines of the comparison with the analytic solution, nothing else.
void read_lin1d(Cursor& c, std::vector<Sample>& samples) {
  constexpr int lines = 101;
  Stop& stop = c.stop();
  while (const Record* r = c.next()) {
    const auto v = fields(r->text, lin1d_row);
    const int i = static_cast<int>(samples.size()) + 1;
    if (!v || i > lines) {
      return stop.refuse(r->line, "expected line " + std::to_string(i) + " of lin1d's comparison table, found " +
                                      shown(r->text));
    }
    if (count_of((*v)[0]) != i) {
      return stop.refuse(r->line, "the comparison line should be numbered " + std::to_string(i) + ", found " +
                                      shown(r->text));
    }
    samples.push_back({i, (*v)[1], (*v)[2], (*v)[3], (*v)[4]});
    c.take();
  }
  if (samples.size() != static_cast<std::size_t>(lines)) {
    stop.refuse(c.last_line(), "the comparison table ends after " + std::to_string(samples.size()) +
                                   " of its 101 lines");
  }
}

// stripq: two lines per segment (its left and right node, each with the segment's density), then the
// segment count and the total charge.
void read_stripq(Cursor& c, Strip& strip) {
  Stop& stop = c.stop();
  std::vector<std::vector<Number>> rows;
  while (const Record* r = c.next()) {
    if (const auto total = fields(r->text, stripq_total)) {
      if (rows.size() % 2 != 0) {
        return stop.refuse(r->line, "the total charge line follows the left node of a segment alone: " +
                                        shown(r->text));
      }
      const std::size_t nseg = rows.size() / 2;
      if (count_of((*total)[0]) != static_cast<int>(nseg)) {
        return stop.refuse(r->line, "the total charge line should give the segment count " + std::to_string(nseg) +
                                        ", found " + shown(r->text));
      }
      if (nseg == 0) return stop.refuse(r->line, "the report holds no segments: there is nothing to draw");
      strip.total = (*total)[1];
      strip.total_text = std::string(trim(std::string_view(r->text).substr(3)));
      c.take();
      if (const Record* after = c.next()) {
        stop.refuse(after->line, "nothing follows the total charge line, found " + shown(after->text));
      }
      return;
    }
    const auto v = fields(r->text, stripq_row);
    if (!v) {
      return stop.refuse(r->line, "expected a charge density line or the total charge line, found " +
                                      shown(r->text));
    }
    // Segment s is printed on lines 2s-1 and 2s, numbered by its left and its right node.
    const int segment = static_cast<int>(rows.size()) / 2 + 1;
    const bool right = rows.size() % 2 != 0;
    if (count_of((*v)[0]) != segment + (right ? 1 : 0)) {
      return stop.refuse(r->line, "the charge density line should be numbered " +
                                      std::to_string(segment + (right ? 1 : 0)) + ", found " + shown(r->text));
    }
    if (right) {
      const std::vector<Number>& left = rows.back();
      if (left[2] != (*v)[2]) {
        return stop.refuse(r->line, "both lines of segment " + std::to_string(segment) +
                                        " should give the same density, found " + shown(r->text));
      }
      strip.segments.push_back({left[1], (*v)[1], (*v)[2]});
    }
    rows.push_back(*v);
    c.take();
  }
  stop.refuse(c.last_line(), "the report ends before the total charge line");
}

Refusable<Report> read_in_mode(std::string_view text, OutputMode mode) {
  Report report;
  report.mode = mode;
  Stop stop;
  std::vector<Record> records = records_of(text, mode, report.lines, report.doubt, stop);
  if (stop.refused()) return stop.refusal();
  Cursor c(std::move(records), report.errors, report.lines, stop);
  const Record* first = c.next();
  if (stop.refused()) return stop.refusal();
  if (first == nullptr) return ReportError(report.lines, "the report holds no heading and no table line");
  if (trim(first->text) == trim(lintri_headings.node_title)) {
    report.program = FieldReader(c, report.field, report.errors).read();
  } else if (fields(first->text, lin1d_row)) {
    report.program = Program::lin1d;
    read_lin1d(c, report.samples);
  } else if (fields(first->text, stripq_row) || fields(first->text, stripq_total)) {
    report.program = Program::stripq;
    read_stripq(c, report.strip);
  } else {
    return ReportError(first->line, "not a report of lintri, hiorder, hiordtri, satmag, lin1d or stripq: " +
                                        shown(first->text));
  }
  if (stop.refused()) return stop.refusal();
  return report;
}

// A line of numbers as the programs read them: values separated by blanks, tabs or commas, each an
// optional repeat count and then an integer or a real, or a slash.  The count of its values, or nothing
// for any other line.
std::optional<std::size_t> input_values(std::string_view line) {
  std::size_t values = 0;
  bool digits = false;
  std::size_t pos = 0;
  while (pos < line.size()) {
    const std::size_t begin = line.find_first_not_of(" \t,", pos);
    if (begin == std::string_view::npos) break;
    std::size_t end = line.find_first_of(" \t,", begin);
    if (end == std::string_view::npos) end = line.size();
    const std::string_view token = line.substr(begin, end - begin);
    if (token.find_first_not_of("0123456789+-.eEdD*/") != std::string_view::npos) return std::nullopt;
    digits = digits || token.find_first_of("0123456789") != std::string_view::npos;
    ++values;
    pos = end;
  }
  if (!digits) return std::nullopt;
  return values;
}

// When `text` is the input of a program rather than its report, what to say.  Its lines are numbers:
// for the two-dimensional solvers the node list two to a line up to a line that repeats the one before
// it, and the first element line tells the program; lin1d reads three numbers and then segments of two,
// stripq one number and then segments of two.
std::optional<std::string> input_instead(std::string_view text, std::string_view name) {
  std::vector<std::size_t> counts;
  std::vector<std::string_view> lines;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t end = std::min(text.find('\n', pos), text.size());
    std::string_view l = text.substr(pos, end - pos);
    pos = end + 1;
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    if (trim(l).empty()) continue;
    const std::optional<std::size_t> n = input_values(l);
    if (!n) return std::nullopt;
    counts.push_back(*n);
    lines.push_back(trim(l));
  }
  if (counts.empty()) return std::nullopt;
  const bool segments = std::all_of(counts.begin() + 1, counts.end(), [](std::size_t n) { return n == 2; });
  std::string program, run;
  if (counts[0] == 2) {
    std::size_t k = 1;
    while (k < lines.size() && counts[k] == 2 && lines[k] != lines[k - 1]) ++k;
    if (k + 1 >= lines.size()) return std::nullopt;
    const std::size_t values = counts[k + 1];
    const std::string_view first = lines[k + 1].substr(0, lines[k + 1].find_first_of(" \t,"));
    const bool high_order = (first == "3" || first == "6" || first == "8" || first == "10" || first == "15") &&
                            values == static_cast<std::size_t>(std::stoi(std::string(first))) + 2;
    if (high_order) {
      program = first == "8" ? "hiorder" : "hiorder or hiordtri";
      run = "hiorder";
    } else if (values == 4) {
      program = run = "lintri";
    } else if (values == 5) {
      program = run = "satmag";
    } else {
      program = "lintri, hiorder, hiordtri or satmag";
      run = "PROGRAM";
    }
  } else if (counts[0] == 3 && segments) {
    program = run = "lin1d";
  } else if (counts[0] == 1 && segments) {
    program = run = "stripq";
  } else {
    return std::nullopt;
  }
  const std::string input = name.empty() ? std::string("INPUT") : std::string(name);
  return "this is an input of " + program + ", not a report: run the program on it and draw what it " +
         "writes, as in '" + run + " < " + input + " | fieldplot -o picture.svg'";
}

}  // namespace

Refusable<Report> read_report(std::string_view text, std::string_view name) {
  if (text.empty()) return ReportError(0, "the report is empty");
  // Terminal mode writes the line control before each record, so its output starts with a line end.
  const OutputMode shown = (text[0] == '\r' || text[0] == '\n') ? OutputMode::terminal : OutputMode::file;
  Refusable<Report> read = read_in_mode(text, shown);
  if (read) return read;
  // A report starts with a heading; a text of numbers alone is what a program reads.
  if (const std::optional<std::string> input = input_instead(text, name)) return ReportError(1, *input);
  // A file-mode report whose first line, a single blank, lost that blank to an editor starts with a line
  // end as well.  The complaint about the reading in the mode the text shows is the one to give.
  if (shown == OutputMode::terminal) {
    if (Refusable<Report> again = read_in_mode(text, OutputMode::file)) return again;
  }
  return read;
}

}  // namespace fieldplot

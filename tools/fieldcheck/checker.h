// The parts of fieldcheck: the input as the programs read it, and the checks of each kind of program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "arith.h"
#include "fieldcheck.h"
#include "reader.h"

namespace fieldcheck {

// The text of the input, read by the programs' free-format reader, and the findings about it.
class Input {
 public:
  Input(Program program, std::string_view text);

  Program program() const { return program_; }
  std::string_view program_name() const { return name_of(program_); }
  fc::FreeReader& reader() { return reader_; }
  Report& report() { return report_; }

  // Each adds a finding and returns its number, by which follows() names it.
  std::size_t error(Kind kind, int line, std::string message);
  std::size_t warning(Kind kind, int line, std::string message);
  std::size_t note(Kind kind, int line, std::string message);
  // An error at which the program ends the run while it reads: the checking stops too, and each check
  // that meets stopped() returns at once.
  void stop(Kind kind, int line, std::string message);
  // An arithmetic fault of the program while it reads: the checking stops too.
  void fault(Kind kind, int line, std::string message);
  // Whether the checking has stopped: at an error of stop() or fault(), or at text that the reader
  // refused (the program ends the run there).
  bool stopped() const { return stopped_ || reader_.refusal().has_value(); }
  // The finding of the text that the reader refused, once the reads that met it have ended; nothing
  // where it refused none or the finding is made already.
  void report_refusal();

  // The findings so far, by number.
  std::size_t finding_count() const { return report_.findings.size(); }
  const Finding& finding(std::size_t k) const { return report_.findings.at(k); }
  // Finding `consequence` follows from finding `cause`: the report shows it under the cause.  A finding
  // follows from one cause only, the first named.
  void follows(std::size_t consequence, std::size_t cause);
  // The finding of the kind on line n, if any.
  std::optional<std::size_t> found_on(Kind kind, int n) const;
  // The decimal comma found on line n, if any.
  std::optional<std::size_t> comma_on(int n) const;
  // The report: the findings that explain others first, each with its consequences, then the rest.
  Report arranged();

  // The line last read (at least 1, so that every finding has a line).
  int last_line() const;
  // The number of values on line n before a slash, counted as the reader separates them; 0 for a line
  // that does not exist.
  int values_on_line(int n) const;
  // The values on line n before a slash, as the reader separates them.
  std::vector<std::string_view> values(int n) const;
  // The first line after line n that holds a value, or 0.
  int next_line_with_values(int n) const;
  // Warns once per line about a comma between two digits on the lines up to `through`.
  void check_commas(int through);

 private:
  Program program_;
  std::vector<std::string_view> lines_;  // the raw lines, line n at n - 1, without terminators
  fc::MemorySource source_;
  fc::FreeReader reader_;
  Report report_;
  bool stopped_ = false;
  bool refusal_reported_ = false;
  int commas_checked_ = 0;
  std::vector<std::size_t> commas_;                    // the findings of decimal commas
  static constexpr std::size_t no_cause = static_cast<std::size_t>(-1);
  std::vector<std::size_t> cause_of_;                  // by finding, its cause or no_cause
};

// One read statement of the program, item by item, watched for lines that hold fewer or more values than
// it takes.  `what` names the entry in findings ("the element line").
class Read {
 public:
  Read(Input& input, std::string what);
  ~Read();
  Read(const Read&) = delete;
  Read& operator=(const Read&) = delete;

  // Each fills the next item as the program's read does; false once the input has ended or the checking
  // has stopped (Input::stopped).
  bool item(std::int32_t& v, std::string_view name);
  bool item(fc::Real& v, std::string_view name);
  // The item was given no value (a null value or a slash) and keeps its contents.
  bool kept(std::string_view name) const;
  // The statement has filled its last item: warns about values taken from later lines and values left
  // over on its last line.  False where the reader refused the rest of the last line: the checking stops.
  [[nodiscard]] bool complete();

  int first_line() const;  // the line of its first value
  int last_line() const;

 private:
  struct Taken {
    std::string name;
    int line;
    fc::ItemResult result;
  };
  bool note(std::string_view name, fc::ItemResult result);

  Input& input_;
  std::string what_;
  std::vector<Taken> taken_;
};

void check_plane(Input& input);  // lintri, hiorder, hiordtri, satmag
void check_line(Input& input);   // lin1d
void check_strip(Input& input);  // stripq

// "node 3", "nodes 1 2 3"; at most a dozen numbers, then "...".
std::string numbered(std::string_view one, std::string_view many, const std::vector<std::int32_t>& numbers);
// Text from the input in quotes, safe to print: other bytes than printable ASCII as \xNN, cut after 40.
std::string quoted(std::string_view text);
// A real as a user wrote it, to about seven digits.
std::string shown(fc::Real v);

}  // namespace fieldcheck

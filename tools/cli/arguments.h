// The command line of a tool, read one way by every tool of the suite:
//  - `-h` or `--help` asks for the usage, `--version` for the version; either is answered wherever it
//    stands, once every word of the command line is one that the tool takes, and nothing else is done;
//  - an option's value follows it as the next word, or stands after the first '=' in the same word
//    (--width=600, --fix=wall=0), or after a one-letter option in the same word (-oFILE);
//  - a word that starts with '-' and names no option, or names a switch and gives it a value
//    (--verbose=1), is an unknown option;
//  - `--` ends the options: every word after it is an operand, even one that starts with '-'; "-" alone
//    is an operand (standard input or output);
//  - a command line that the tool does not take is refused with one line, "tool: what was wrong", the
//    usage text and the manual page on standard error, and the usage status 64.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// A command line that the tool does not take: what was wrong, as its refusal says it, with every word of
// the command line in it quoted through `quoted` (or printed through `printable`).
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Refuses the command line being read for `what`: built with exceptions it throws UsageError(what);
// built without, it holds the first refusal for settle(), and the reader of the command line returns
// once command_refused().
void refuse_command(std::string what);
bool command_refused();

// A word of the command line as a refusal quotes it: between apostrophes, escaped as `printable` does.
std::string quoted(std::string_view word);

// What a command line asks for, read whole.
enum class Asked { run, help, version };

class CommandLine {
 public:
  // The tool takes `least` to `most` operands, which `operands` words for a refusal ("a PROGRAM and an
  // INPUT": "fieldmesh takes a PROGRAM and an INPUT").
  CommandLine(std::string_view tool, std::size_t least, std::size_t most, std::string_view operands);

  // A switch: the option alone.
  void flag(std::initializer_list<std::string_view> names, std::function<void()> given);
  // An option with a value, called with the option's name as given and its value; it refuses
  // (refuse_command) a value that it does not take.
  void option(std::initializer_list<std::string_view> names,
              std::function<void(std::string_view name, std::string_view value)> given);

  // Reads argv[1..argc-1], calling each option's function in the order of the words; refuses
  // (refuse_command) an unknown option, a missing value, a value refused, or (when the line asks to run)
  // too few or too many operands.
  Asked read(int argc, const char* const* argv);
  // The operands, in order.
  const std::vector<std::string_view>& operands() const { return operands_; }

 private:
  struct Option {
    std::vector<std::string_view> names;
    bool takes_value;
    std::function<void()> flag;
    std::function<void(std::string_view, std::string_view)> valued;
  };
  const Option* named(std::string_view name) const;
  void check_operands() const;

  std::string tool_;
  std::size_t least_, most_;
  std::string described_;
  std::vector<Option> options_;
  std::vector<std::string_view> operands_;
};

// The end of reading a command line: `read` reads it and makes the tool's own checks of it, throwing
// UsageError for what the tool does not take.  nullopt when the tool is to run; otherwise the status to
// end with: the usage or the version written (0, or 3 when standard output cannot take it), or the
// refusal written (64).
std::optional<int> settle(std::string_view tool, std::string_view usage, const std::function<Asked()>& read);

// The refusal of a command line that the tool finds it cannot obey once read (two outputs to one file,
// an option that does not fit the input): what, the usage text and the manual page on standard error.
// Returns the usage status.
int refuse(std::string_view tool, std::string_view what, std::string_view usage);

}  // namespace cli

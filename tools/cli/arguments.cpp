/*
 * Reads a tool's command line against options registered with callbacks, and turns the outcome
 * into an exit status or leave to go on. Options must be registered before read(), which calls
 * their callbacks in the order of the words, gathers the operands and checks their number last.
 * settle() runs that reading and answers help, version or a refusal. A refusal travels as a thrown
 * UsageError or, without exceptions, waits in a per-thread string, so the code after each
 * refuse_command() must return by itself.
 */
#include "arguments.h"

#include <algorithm>
#include <utility>

#include "command.h"
#include "output_file.h"

namespace cli {

namespace {

// Built without exceptions, the refusal of the command line read last, which settle() writes.
[[maybe_unused]] thread_local std::optional<std::string> held_refusal;

}  // namespace

// Returns to the caller only in the build without exceptions, where the first refusal is kept and
// later ones are dropped.
void refuse_command(std::string what) {
#if __cpp_exceptions
  throw UsageError(what);
#else
  if (!held_refusal) held_refusal = std::move(what);
#endif
}

// With exceptions a refusal has already left by the throw, so there is never one pending to
// report.
bool command_refused() {
#if __cpp_exceptions
  return false;
#else
  return held_refusal.has_value();
#endif
}

std::string quoted(std::string_view word) {
  std::string text = "'";
  text += printable(word);
  text += '\'';
  return text;
}

CommandLine::CommandLine(std::string_view tool, std::size_t least, std::size_t most, std::string_view operands)
    : tool_(tool), least_(least), most_(most), described_(operands) {}

void CommandLine::flag(std::initializer_list<std::string_view> names, std::function<void()> given) {
  // The empty last member is the value callback; read() picks the callback by takes_value, so it
  // is not called for a flag.
  options_.push_back({names, false, std::move(given), {}});
}

void CommandLine::option(std::initializer_list<std::string_view> names,
                         std::function<void(std::string_view, std::string_view)> given) {
  options_.push_back({names, true, {}, std::move(given)});
}

const CommandLine::Option* CommandLine::named(std::string_view name) const {
  for (const Option& o : options_) {
    if (std::find(o.names.begin(), o.names.end(), name) != o.names.end()) return &o;
  }
  return nullptr;
}

void CommandLine::check_operands() const {
  const std::string takes = tool_ + " takes " + described_;
  if (operands_.size() < least_) {
    refuse_command(takes);
  } else if (operands_.size() > most_) {
    // With most_ = 1 and three operands this names operands_[1], the first one too many.
    refuse_command("unexpected argument " + quoted(operands_[most_]) + ": " + takes);
  }
}

// The first of help and version wins, but reading goes on, so a bad option after --help is still
// refused. Operands may stand between options.
Asked CommandLine::read(int argc, const char* const* argv) {
  Asked asked = Asked::run;
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (options_end || word == "-" || !word.starts_with("-")) {
      operands_.push_back(word);
      continue;
    }
    if (word == "--") {
      options_end = true;
      continue;
    }
    if (word == "-h" || word == "--help") {
      if (asked == Asked::run) asked = Asked::help;
      continue;
    }
    if (word == "--version") {
      if (asked == Asked::run) asked = Asked::version;
      continue;
    }
    // The option the word names, and a value attached to it: after '=' in a long option, after the
    // letter of a short one.
    std::string_view name = word;
    // Being optional, it tells "--name=", an attached empty value, from "--name", which takes the
    // next word.
    std::optional<std::string_view> attached;
    if (word.starts_with("--")) {
      // Only the first '=' splits: "--name=a=b" has the value "a=b".
      if (const auto eq = word.find('='); eq != std::string_view::npos) {
        name = word.substr(0, eq);
        attached = word.substr(eq + 1);
      }
    } else if (word.size() > 2) {
      // "-xy" is always -x with "y" attached, so short flags cannot be bundled: if -x takes no
      // value, the word is refused.
      name = word.substr(0, 2);
      attached = word.substr(2);
    }
    const Option* option = named(name);
    if (option == nullptr || (attached && !option->takes_value)) {
      refuse_command("unknown option " + quoted(word));
      return asked;
    }
    if (!option->takes_value) {
      option->flag();
      continue;
    }
    if (!attached) {
      if (i + 1 >= argc) {
        refuse_command(std::string(name) + " needs a value");
        return asked;
      }
      // The next word is the value whatever it looks like, even "--" or another option.
      attached = argv[++i];
    }
    option->valued(name, *attached);
    // A callback may refuse its value; without exceptions that call returns here, and reading has
    // to stop.
    if (command_refused()) return asked;
  }
  if (asked == Asked::run) check_operands();
  return asked;
}

namespace {

std::optional<int> answer(std::string_view tool, std::string_view usage, Asked asked) {
  switch (asked) {
    case Asked::run: return std::nullopt;
    case Asked::help: return fc::print_help(tool, usage);
    case Asked::version: return fc::print_version(tool);
  }
  return std::nullopt;
}

}  // namespace

// An empty result means the tool should run; otherwise the number comes from the help, version or
// refusal call.
std::optional<int> settle(std::string_view tool, std::string_view usage, const std::function<Asked()>& read) {
#if __cpp_exceptions
  try {
    return answer(tool, usage, read());
  } catch (const UsageError& e) {
    return refuse(tool, e.what(), usage);
  }
#else
  const Asked asked = read();
  // A refusal goes before any help or version request. The exchange empties the slot; otherwise a
  // later settle() on this thread would report the old refusal again.
  if (held_refusal) return refuse(tool, *std::exchange(held_refusal, std::nullopt), usage);
  return answer(tool, usage, asked);
#endif
}

int refuse(std::string_view tool, std::string_view what, std::string_view usage) {
  return fc::refuse_usage(tool, what, usage);
}

}  // namespace cli

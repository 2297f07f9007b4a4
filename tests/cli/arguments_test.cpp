// The tools' one reader of a command line: options with their values in each of their forms, switches,
// the end of the options, the usage and the version wherever asked for, and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arguments.h"

namespace {

// What a command line of a small tool gave: the options in order as "name=value" or the switch's name,
// the operands, and what it asked for; or the refusal.
struct Read {
  std::vector<std::string> options, operands;
  cli::Asked asked = cli::Asked::run;
  std::string refusal;
};

// A tool of one to two operands, with -o/--output and --width taking values and --quiet a switch; a
// width of "bad" is refused.
Read read(const std::vector<std::string>& words) {
  Read r;
  cli::CommandLine line("tool", 1, 2, "a PROGRAM and at most one FILE");
  line.option({"-o", "--output"}, [&](std::string_view name, std::string_view value) {
    r.options.push_back(std::string(name) + "=" + std::string(value));
  });
  line.option({"--width"}, [&](std::string_view name, std::string_view value) {
    if (value == "bad") throw cli::UsageError("--width takes a number, not " + cli::quoted(value));
    r.options.push_back(std::string(name) + "=" + std::string(value));
  });
  line.flag({"--quiet"}, [&] { r.options.push_back("--quiet"); });
  std::vector<const char*> argv{"tool"};
  for (const std::string& w : words) argv.push_back(w.c_str());
  try {
    r.asked = line.read(static_cast<int>(argv.size()), argv.data());
    for (std::string_view o : line.operands()) r.operands.emplace_back(o);
  } catch (const cli::UsageError& e) {
    r.refusal = e.what();
  }
  return r;
}

using Words = std::vector<std::string>;

TEST(CommandLineReader, OptionsTheirValuesAndTheOperands) {
  struct Case {
    Words words;
    Words options, operands;
    const char* checks;
  };
  const Case cases[] = {
      {{"p", "-o", "x.svg", "f"}, {"-o=x.svg"}, {"p", "f"}, "a value as the next word"},
      {{"p", "-ox.svg"}, {"-o=x.svg"}, {"p"}, "a value attached to a one-letter option"},
      {{"p", "--output=x=y"}, {"--output=x=y"}, {"p"}, "a value after the first '='"},
      {{"p", "--output="}, {"--output="}, {"p"}, "an empty value attached"},
      {{"p", "-o", "--quiet"}, {"-o=--quiet"}, {"p"}, "the next word is the value, whatever it is"},
      {{"--quiet", "p", "--width", "5", "--quiet"}, {"--quiet", "--width=5", "--quiet"}, {"p"}, "in the order given"},
      {{"p", "-"}, {}, {"p", "-"}, "- alone is an operand"},
      {{"p", "--", "-x"}, {}, {"p", "-x"}, "-- ends the options"},
      {{"--", "--help", "--"}, {}, {"--help", "--"}, "after --, even --help and -- are operands"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.checks);
    const Read r = read(c.words);
    EXPECT_EQ(r.refusal, "");
    EXPECT_EQ(r.asked, cli::Asked::run);
    EXPECT_EQ(r.options, c.options);
    EXPECT_EQ(r.operands, c.operands);
  }
}

TEST(CommandLineReader, UsageAndVersionWhereverAsked) {
  struct Case {
    Words words;
    cli::Asked asked;
    const char* checks;
  };
  const Case cases[] = {
      {{"--help"}, cli::Asked::help, "alone, without the operands the tool needs"},
      {{"-h"}, cli::Asked::help, "the short form"},
      {{"p", "f", "g", "--version"}, cli::Asked::version, "after more operands than the tool takes"},
      {{"--quiet", "--help", "--version"}, cli::Asked::help, "the first asked for"},
      {{"--version", "-h"}, cli::Asked::version, "the first asked for, the other way round"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.checks);
    const Read r = read(c.words);
    EXPECT_EQ(r.refusal, "");
    EXPECT_EQ(r.asked, c.asked);
  }
}

// A command line is refused for what it holds that the tool does not take, even where it asks for the
// usage; the words it quotes are escaped.
TEST(CommandLineReader, Refusals) {
  struct Case {
    Words words;
    std::string refusal;
  };
  const Case cases[] = {
      {{}, "tool takes a PROGRAM and at most one FILE"},
      {{"p", "f", "g"}, "unexpected argument 'g': tool takes a PROGRAM and at most one FILE"},
      {{"p", "--bogus"}, "unknown option '--bogus'"},
      {{"--help", "--bogus"}, "unknown option '--bogus'"},
      {{"p", "--quiet=1"}, "unknown option '--quiet=1'"},
      {{"p", "--help=1"}, "unknown option '--help=1'"},
      {{"p", "-qx"}, "unknown option '-qx'"},
      {{"p", "--width"}, "--width needs a value"},
      {{"p", "-o"}, "-o needs a value"},
      {{"p", "--width", "bad"}, "--width takes a number, not 'bad'"},
      {{"p", "--x\033[2J\n"}, "unknown option '--x\\033[2J\\n'"},
      {{"p", "f", "a\nb"}, "unexpected argument 'a\\nb': tool takes a PROGRAM and at most one FILE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusal);
    EXPECT_EQ(read(c.words).refusal, c.refusal);
  }
}

}  // namespace

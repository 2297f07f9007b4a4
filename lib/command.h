// What every command of the suite, program or tool, says about itself: its usage under --help, its
// version under --version, the usage status for a command line it does not take, and where the
// installation keeps its files.  Standard library only, so that every tool can link it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fc {

// A command line that the command does not take (the usage error of sysexits.h).
inline constexpr int usage_status = 64;
// The usage or version text could not be written to standard output.
inline constexpr int help_not_written_status = 3;

// The folder where the installation keeps the eight universal matrix files.
std::string_view installed_data_dir();

// Standard output: usage, then the line naming the command's manual page.  0, or help_not_written_status
// after a diagnostic on standard error when standard output cannot be written.
int print_help(std::string_view command, std::string_view usage);
// Standard output: "command (suite) version".  Statuses as print_help.
int print_version(std::string_view command);
// Standard error: "command: what", then usage and the manual page line.  Returns usage_status.
int refuse(std::string_view command, std::string_view what, std::string_view usage);

// A command line that is just --help or just --version is answered (the status of print_help or
// print_version); any other is left to the command (nullopt).
std::optional<int> answer_help_or_version(int argc, const char* const* argv, std::string_view command,
                                          std::string_view usage);

// A program of the suite: it reads its problem from standard input and writes its report to standard
// output, and takes no arguments.
struct Program {
  std::string_view name;
  std::string_view solves;        // what it solves, as it completes "lintri solves ..."
  bool reads_data_files = false;  // the eight universal matrix files, from the current directory
};

std::string usage_of(const Program& program);

// The command line of a program: nullopt when it has no arguments, so that the run goes on; the status of
// --help or --version; usage_status, the usage on standard error, for anything else, the input unread.
std::optional<int> answer_arguments(const Program& program, int argc, const char* const* argv);

}  // namespace fc

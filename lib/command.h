// What every command of the suite, program or tool, says about itself: its usage under --help (or -h), its
// version under --version, the usage status for a command line it does not take, and where the
// installation it belongs to keeps its files.  Standard library only, and the description of the
// programs, so that every tool can link it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "programs.h"

namespace fc {

// A command line that the command does not take (the usage error of sysexits.h).
inline constexpr int usage_status = 64;
// The usage or version text could not be written to standard output.
inline constexpr int help_not_written_status = 3;

// The folders of the installation that the running command belongs to are found from the place of its own
// executable (/proc/self/exe), so that an installation moved as a whole, or made under another prefix or
// DESTDIR, names its own folders:
//   - an installed tree: the command in PREFIX/bin, the data files in PREFIX/share/<suite>, the manual
//     pages in PREFIX/share/man/man1;
//   - a build tree: the command in BUILD/bin beside the data files, BUILD/CMakeCache.txt, the manual pages
//     configured into BUILD/man;
//   - anything else (a command copied elsewhere, no /proc): the prefix the build was configured with.
// The folder of the eight universal matrix files.
const std::string& installed_data_dir();
// The file of the command's manual page.
std::string manual_page(std::string_view command);

// Standard output: usage, then the line naming the command's manual page.  0, or help_not_written_status
// after a diagnostic on standard error when standard output cannot be written.
int print_help(std::string_view command, std::string_view usage);
// Standard output: "command (suite) version".  Statuses as print_help.
int print_version(std::string_view command);
// Standard error: "command: what", then usage and the manual page line.  Returns usage_status.
int refuse_usage(std::string_view command, std::string_view what, std::string_view usage);

// A command line that starts with --help (or -h) or --version is answered: alone, with the status of
// print_help or print_version; followed by anything, refused, naming the first argument after it (the
// stray one).  Any other command line is left to the command (nullopt).
std::optional<int> answer_help_or_version(int argc, const char* const* argv, std::string_view command,
                                          std::string_view usage);

// A program of the suite reads its problem from standard input and writes its report to standard output,
// and takes no arguments.  Its usage says what it solves and whether it reads the eight universal matrix
// files, from the current directory or the data folder.
std::string usage_of(const ProgramFacts& program);

// The command line of a program: nullopt when it has no arguments, so that the run goes on; the status of
// --help or --version; usage_status, the usage on standard error, for anything else, the input unread.
std::optional<int> answer_arguments(const ProgramFacts& program, int argc, const char* const* argv);

}  // namespace fc

/*
 * Builds the texts a command prints about itself and decides from argc and argv whether its run
 * goes on. answer_arguments lets a bare command line through, offers the rest to
 * answer_help_or_version and turns what that leaves unanswered into a refusal. Help and version
 * texts go through written, which makes a failed write a status; a refusal returns usage_status
 * whatever becomes of its own write.
 */
#include "command.h"

#include <cstdio>
#include <string>

// The suite's name and version and its installed folders come from the build (lib/CMakeLists.txt).
namespace fc {

namespace {

bool write_out(std::FILE* stream, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

// fwrite may only fill the stdio buffer, so a full disk can first show at fflush; both must
// succeed before 0 is returned.
int written(std::string_view command, std::string_view text) {
  if (write_out(stdout, text) && std::fflush(stdout) == 0) return 0;
  const std::string message = std::string(command) + ": cannot write to standard output\n";
  write_out(stderr, message);
  return help_not_written_status;
}

// usage must end in a newline, since the manual page line is appended straight to it.
std::string with_manual_page(std::string_view command, std::string_view usage) {
  const std::string name(command);
  return std::string(usage) + "Manual page: man " + name + " (" FC_MAN_DIR "/" + name + ".1)\n";
}

}  // namespace

std::string_view installed_data_dir() { return FC_DATA_DIR; }

int print_help(std::string_view command, std::string_view usage) {
  return written(command, with_manual_page(command, usage));
}

int print_version(std::string_view command) {
  return written(command, std::string(command) + " (" FC_SUITE_NAME ") " FC_SUITE_VERSION "\n");
}

int refuse(std::string_view command, std::string_view what, std::string_view usage) {
  write_out(stderr, std::string(command) + ": " + std::string(what) + "\n" + with_manual_page(command, usage));
  std::fflush(stderr);
  return usage_status;
}

std::optional<int> answer_help_or_version(int argc, const char* const* argv, std::string_view command,
                                          std::string_view usage) {
  // argc counts the command's own name, so 2 means exactly one argument.
  if (argc != 2) return std::nullopt;
  const std::string_view arg = argv[1];
  if (arg == "--help") return print_help(command, usage);
  if (arg == "--version") return print_version(command);
  return std::nullopt;
}

std::string usage_of(const Program& program) {
  const std::string name(program.name);
  std::string text = "usage: " + name + " < problem.in > report.txt\n" + name + " solves " +
                     std::string(program.solves) +
                     ".\nIt reads one problem from standard input, writes its report to standard output and takes\n"
                     "no arguments besides --help and --version.\n";
  if (program.reads_data_files) {
    text += name +
            " reads the eight universal matrix files QTRIA1.DAT .. QTRIA4.DAT and TTRIA1.DAT .. TTRIA4.DAT\n"
            "from the current directory; the installed copies are in " FC_DATA_DIR ".\n";
  }
  return text;
}

std::optional<int> answer_arguments(const Program& program, int argc, const char* const* argv) {
  // Also covers argc 0, where argv[1] must not be read.
  if (argc <= 1) return std::nullopt;
  const std::string usage = usage_of(program);
  if (const auto answered = answer_help_or_version(argc, argv, program.name, usage)) return answered;
  // Only the first argument is named: for "--help x" argc is 3, nothing was answered above, and
  // the message quotes '--help'.
  return refuse(program.name,
                "unexpected argument '" + std::string(argv[1]) + "': the problem is read from standard input",
                usage);
}

}  // namespace fc

#include "command.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform.h"

// The suite's name and version, the installation's folders under its prefix and the prefix the build was
// configured with come from the build (lib/CMakeLists.txt).
namespace fc {

namespace {

namespace fs = std::filesystem;

struct Folders {
  std::string data;         // the universal matrix files
  std::string man;          // the manual pages
  std::string page_suffix;  // of a manual page's file after the command's name
};

// PREFIX when dir is PREFIX/below, below being relative; empty otherwise.
fs::path prefix_of(const fs::path& dir, const fs::path& below) {
  if (below.is_absolute() || below.empty()) return {};
  fs::path prefix = dir;
  for (auto part = below.end(); part != below.begin();) {
    --part;
    if (part->empty()) continue;  // a trailing slash
    if (prefix.filename() != *part) return {};
    prefix = prefix.parent_path();
  }
  return prefix;
}

// A folder of the installation under prefix: where it is configured as an absolute path, that path.
std::string under(const fs::path& prefix, const char* folder) { return (prefix / folder).lexically_normal().string(); }

Folders found_folders() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && exe.is_absolute()) {
    const fs::path bin = exe.parent_path();
    const fs::path prefix = prefix_of(bin, FC_BIN_INSTALL_DIR);
    if (!prefix.empty() && fs::is_directory(prefix / FC_DATA_INSTALL_DIR, ec)) {
      return {under(prefix, FC_DATA_INSTALL_DIR), under(prefix, FC_MAN_INSTALL_DIR), ".1.gz"};
    }
    const fs::path build = bin.parent_path();
    if (bin.filename() == "bin" && fs::is_regular_file(build / "CMakeCache.txt", ec)) {
      return {bin.string(), (build / "man").string(), ".1"};
    }
  }
  return {FC_DATA_DIR, FC_MAN_DIR, ".1.gz"};
}

const Folders& folders() {
  static const Folders found = found_folders();
  return found;
}

bool write_out(std::FILE* stream, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

// A reader that has gone is a failed write like any other, not a death by SIGPIPE.
int written(std::string_view command, std::string_view text) {
  platform::ignore_broken_pipe();
  if (write_out(stdout, text) && std::fflush(stdout) == 0) return 0;
  const std::string message = std::string(command) + ": cannot write to standard output\n";
  write_out(stderr, message);
  return help_not_written_status;
}

std::string with_manual_page(std::string_view command, std::string_view usage) {
  const std::string name(command);
  return std::string(usage) + "Manual page: man " + name + " (" + manual_page(command) + ")\n";
}

bool asks_help(std::string_view arg) { return arg == "--help" || arg == "-h"; }

}  // namespace

const std::string& installed_data_dir() { return folders().data; }

std::string manual_page(std::string_view command) {
  return folders().man + "/" + std::string(command) + folders().page_suffix;
}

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
  if (argc < 2) return std::nullopt;
  const std::string_view arg = argv[1];
  if (!asks_help(arg) && arg != "--version") return std::nullopt;
  if (argc > 2) {
    return refuse(command, "unexpected argument '" + std::string(argv[2]) + "' after " + std::string(arg), usage);
  }
  return asks_help(arg) ? print_help(command, usage) : print_version(command);
}

std::string usage_of(const Program& program) {
  const std::string name(program.name);
  std::string text = "usage: " + name + " < problem.in > report.txt\n" + name + " solves " +
                     std::string(program.solves) +
                     ".\nIt reads one problem from standard input, writes its report to standard output and takes\n"
                     "no arguments besides --help (or -h) and --version.\n";
  if (program.reads_data_files) {
    text += name +
            " reads the eight universal matrix files QTRIA1.DAT .. QTRIA4.DAT and TTRIA1.DAT .. TTRIA4.DAT\n"
            "from the current directory, and each one that is not there from " +
            installed_data_dir() + ".\n";
  }
  return text;
}

std::optional<int> answer_arguments(const Program& program, int argc, const char* const* argv) {
  if (argc <= 1) return std::nullopt;
  const std::string usage = usage_of(program);
  if (const auto answered = answer_help_or_version(argc, argv, program.name, usage)) return answered;
  return refuse(program.name,
                "unexpected argument '" + std::string(argv[1]) + "': the problem is read from standard input",
                usage);
}

}  // namespace fc

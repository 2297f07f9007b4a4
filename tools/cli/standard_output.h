// A tool's output on standard output, written whole: the one output of a tool that writes no files
// (fieldcheck), and "-" for the others (output_file.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cli {

// Writes `text` to standard output, SIGPIPE ignored from the first write on, so that a reader that has
// gone is a failure like any other.  nullopt when written; otherwise why not, in the words of the system
// ("Broken pipe").
std::optional<std::string> write_standard_output(std::string_view text);

}  // namespace cli

// The names of files, and any text from the command line or the input, as the tools' diagnostics print
// them.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// A file name (or any text from the command line) as a diagnostic prints it: a control character, a
// backslash and a byte that is no part of a UTF-8 character become escapes (\n, \t, \\, \033), so that a
// name can neither break a line in two nor send a sequence to the terminal.
std::string printable(std::string_view name);

}  // namespace cli

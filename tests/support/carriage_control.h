// What terminal mode must show for a program's file-mode output, written independently of lib/output:
// each record's first character taken as carriage control and written as its line control before the
// rest of the record, instead of the whole record followed by CR LF.
#pragma once

#include <string>
#include <string_view>

namespace fc_test {

inline std::string as_terminal(std::string_view file_output) {
  std::string shown;
  while (!file_output.empty()) {
    const std::size_t end = file_output.find("\r\n");
    const std::string_view line = file_output.substr(0, end);
    switch (line.front()) {
      case '0': shown += "\r\n\n"; break;
      case '1': shown += "\r\n\f"; break;
      case '+': shown += "\r"; break;
      case '&': break;
      default: shown += "\r\n";
    }
    shown += line.substr(1);
    file_output.remove_prefix(end == std::string_view::npos ? file_output.size() : end + 2);
  }
  return shown;
}

}  // namespace fc_test

// The records of file-mode output as the tests write and take apart what the programs write: each record
// ends with CR LF, and an empty record is written as a single blank (its carriage control).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace fc_test {

// Standard error at a normal end.
inline const std::string stop = "\r\nSTOP \r\n";

// Records joined as file mode writes them.
template <class Records>
std::string joined_records(const Records& records) {
  std::string text;
  for (std::string_view r : records) {
    text += r.empty() ? std::string_view(" ") : r;
    text += "\r\n";
  }
  return text;
}

inline std::string lines(std::initializer_list<std::string_view> records) { return joined_records(records); }
inline std::string lines(const std::vector<std::string>& records) { return joined_records(records); }

// The records of file-mode output; output that does not end with CR LF fails the test.
inline std::vector<std::string> records_of(std::string_view text) {
  std::vector<std::string> records;
  while (!text.empty()) {
    const std::size_t end = text.find("\r\n");
    if (end == std::string_view::npos) {
      ADD_FAILURE() << "output that does not end with CR LF: [" << text << "]";
      break;
    }
    records.emplace_back(text.substr(0, end));
    text.remove_prefix(end + 2);
  }
  return records;
}

// text right-justified in a field of width columns, as the I and A edit descriptors place it.
inline std::string right_justified(std::string_view text, std::size_t width) {
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + std::string(text);
}

// The two records of an error report, from the format text of ERRMSG,
// (1x/' Error  in  routine ', a6, ', error ', 'number ', i5): a blank, then the routine's name in six
// columns and the number field in five.
inline std::string report(std::string_view name, std::string_view number_field) {
  return lines({" ", " Error  in  routine " + right_justified(name, 6) + ", error number " + std::string(number_field)});
}

inline std::string report(std::string_view name, std::int32_t number) {
  return report(name, right_justified(std::to_string(number), 5));
}

}  // namespace fc_test

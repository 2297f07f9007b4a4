// Report texts for the tests: records as a program's format control builds them (the carriage-control
// blank first), written out in file mode or in terminal mode by the rules the programs follow.
#pragma once

#include <string>
#include <vector>

namespace fieldplot_test {

using Records = std::vector<std::string>;

// File mode: every record whole, an empty record as a single blank, each followed by CR LF.
inline std::string file_mode(const Records& records) {
  std::string out;
  for (const std::string& r : records) out += (r.empty() ? std::string(" ") : r) + "\r\n";
  return out;
}

// Terminal mode: the carriage control (a blank throughout the suite) becomes CR LF before the rest of the
// record, so the text starts with a line end and its last line has none.
inline std::string terminal_mode(const Records& records) {
  std::string out;
  for (const std::string& r : records) out += "\r\n" + (r.empty() ? std::string() : r.substr(1));
  return out;
}

inline Records joined(std::vector<Records> parts) {
  Records all;
  for (const Records& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The two records of an error report.
inline Records error_report(const std::string& record) { return {" ", record}; }

}  // namespace fieldplot_test

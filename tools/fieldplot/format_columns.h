// The columns of a table line, read off the format text that writes it.
//
// The programs lay out every table line with a format text (Iw, Fw.d, Ew.d, Gw.d, nX, kP, repeat counts,
// groups), so the text fixes where each value stands.  Reading by these columns, not by blanks, keeps
// values apart that their fields run together (node numbers from 100 on under 15i3) and tells a field
// that overflowed (all asterisks) from one that is missing.
#pragma once

#include <string_view>
#include <vector>

namespace fieldplot {

enum class Kind { blank, integer, real };
struct Column {
  Kind kind;
  int width;
  bool operator==(const Column&) const = default;
};

// The columns of the record in which the format's first data descriptor stands, with the record's first
// character (the carriage control, a blank throughout the suite) taken off.  A format text that is
// malformed, or has no data descriptor, is a fault of the program (fc::fail_internal with
// std::invalid_argument, thrown as such in a build with exceptions): the texts are constants.
std::vector<Column> record_columns(std::string_view format);

}  // namespace fieldplot

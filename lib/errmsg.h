// The error report: routines that detect bad data report it here and carry on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "report.h"

namespace fc {

class Console;

// Writes a record holding one blank, then " Error  in  routine NAME, error number NNNNN".
void ERRMSG(Console& con, std::string_view name, std::int32_t number);

// Input that would reach outside a program's records: the report, then the end of the run with a fatal
// input error whose diagnostic names the input line last read, quotes it and says what was wrong:
// "input line 5, "1 2 0 1.0": element 1 names node 0, but the nodes are numbered 1 to 3".
[[noreturn]] void refuse_input(Console& con, std::string_view name, std::int32_t number, const std::string& what);

// Reports to ERRMSG on the console, for the routines below the console that report through a callback.
ErrorReport errmsg_on(Console& con);

// What such a refusal says of an item of a list beyond the capacity of the build ("node", "element"):
// "node 51 is more than the 50 nodes this build holds (the node list ends ...)", with `list_end` in the
// parentheses, and in a build of the default capacities how to get the larger one.
std::string beyond_capacity(std::string_view item, std::int32_t capacity, std::string_view list_end);

}  // namespace fc

// The error report: routines that detect bad data report it here and carry on.
#pragma once

#include <cstdint>
#include <string_view>

namespace fc {

class Console;

// Writes a record holding one blank, then " Error  in  routine NAME, error number NNNNN".
void ERRMSG(Console& con, std::string_view name, std::int32_t number);

}  // namespace fc

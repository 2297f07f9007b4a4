/*
 * Reports bad data on the console, after which the caller either carries on or ends the run
 * through fail().
 */
#include "errmsg.h"

#include "capacity.h"
#include "console.h"

namespace fc {

// A name longer than six characters loses its tail; a number wider than five positions prints as
// asterisks.
constexpr std::string_view errmsg_format =
    "(1x/' Error  in  routine ', a6, ', error ',                        'number ', i5)";

void ERRMSG(Console& con, std::string_view name, std::int32_t number) {
  con.write(errmsg_format, name, number);
}

void refuse_input(Console& con, std::string_view name, std::int32_t number, const std::string& what) {
  ERRMSG(con, name, number);
  FreeReader& reader = con.reader();
  const std::string place = reader.source_name() + " line " + std::to_string(reader.line_number());
  fail(Fatal(FatalKind::input, place + ", " + reader.shown_line(), what));
}

ErrorReport errmsg_on(Console& con) {
  // The console comes back through the context pointer, so it must outlive the returned report.
  const auto write = [](void* context, std::string_view name, std::int32_t number) {
    ERRMSG(*static_cast<Console*>(context), name, number);
  };
  return ErrorReport(write, &con);
}

std::string beyond_capacity(std::string_view item, std::int32_t capacity, std::string_view list_end) {
  const std::string items = std::string(item) + "s";
  // Names the first item that does not fit, capacity + 1, not how many the input holds.
  return std::string(item) + " " + std::to_string(capacity + 1) + " is more than the " + std::to_string(capacity) + " " +
         items + " this build holds (" + std::string(list_end) + ")" + std::string(larger_build);
}

}  // namespace fc

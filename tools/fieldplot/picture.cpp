/*
 * Chooses the drawing function by the report's program; all but lin1d and stripq fall through to
 * the field picture.
 */
#include "picture.h"

#include "charts.h"
#include "field_picture.h"

namespace fieldplot {

Refusable<std::string> draw(const Report& report, const Options& options) {
  switch (report.program) {
    case Program::lin1d: return draw_lin1d(report, options);
    case Program::stripq: return draw_stripq(report, options);
    default: return draw_field(report, options);
  }
}

}  // namespace fieldplot

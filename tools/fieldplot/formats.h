// The format texts of the table lines that fieldplot reads, as the programs write them.  The columns of
// each line come from its text (format_columns.h).
#pragma once

#include <string_view>

namespace fieldplot::formats {

// The node echo of lintri, hiorder, hiordtri and satmag.
inline constexpr std::string_view node_line = "(1x, i3, 2(2x, f10.5))";
// The element echoes: lintri's (no element number), hiorder's and hiordtri's (element number, node
// count, source, then the node numbers), satmag's (with the material number).
inline constexpr std::string_view lintri_element_line = "(1x, i3, 2i6, 2x, g10.5)";
inline constexpr std::string_view hiorder_element_line = "(1x, i3, 2x, i4, f10.5, 1x, 15i3)";
inline constexpr std::string_view satmag_element_line = "(1x, i3, 2i6, 2x, f10.5, i7)";
// The fixed potential echo of the same programs.
inline constexpr std::string_view fixed_line = "(6x, i3, 9x, f10.5)";
// satmag's Newton iteration table.
inline constexpr std::string_view newton_line = "(1x, i3, 2x, 0p2f8.3, 1p5e11.2)";
// The final solution tables: one statement, headings then one line per node by the inner group.
inline constexpr std::string_view lintri_solution =
    "(1x // 12x, 'Final solution' / 3x, 'i', 8x,                        'x', 9x, 'y', 7x, 'potential' // "
    "(1x, i3, 2x,                     f10.5, F10.5, 3X, f10.5))";
inline constexpr std::string_view hiorder_solution =
    "(1x /// 12x, 'Final solution' // '   i', 8x, 'x',                  9x, 'y', 7x, 'Potential' // (1x, i3, "
    "2x, f10.5,                   F10.5, 3x, f10.5))";
inline constexpr std::string_view satmag_solution =
    "(1x //// 12x, 'Final solution' // 3x, 'i', 8x,                     'x', 9x, 'y', 7x, 'potential' // (1x, "
    "i3, 2x,                     f10.5, F10.5, 3X, f10.5))";
// lin1d's comparison with the analytic solution, and stripq's charge densities (the last line, the
// segment count and the total charge, ends after two values).
inline constexpr std::string_view lin1d_line = "(1x, i3, 4f12.6)";
inline constexpr std::string_view stripq_line = "(1x, i3, 2f12.6)";

}  // namespace fieldplot::formats

// Hand-made reports of every program, each record written out from the format text that the program
// writes it with (quoted above each table), the carriage-control blank first.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

#include "report_text.h"

namespace fieldplot_test {

// lintri on the three-node sample problem: one right triangle with source 1.0, nodes 2 and 3 prescribed
// at 0 and 1.  Node 1 is free: its row (1, -0.5, -0.5) of the stiffness matrix and the source share
// area/3 = 1/6 give u1 = 1/6 + 0.5 * 1 = 0.666667.
// (1x // 8x, 'Input node list' / 3x, 'n', 8x, 'x', 11x, 'y' / 1x), rows (1x, i3, 2(2x, f10.5))
inline const Records lintri_nodes{" ",
                           "",
                           "        Input node list",
                           "   n        x           y",
                           " ",
                           "   1     0.00000     0.00000",
                           "   2     1.00000     0.00000",
                           "   3     0.00000     1.00000"};
// (1x // 6x, 'Input element list' / 3x, 'i', 5x, 'j', 5x, 'k', 6x, 'Source' / 1x), rows (1x, i3, 2i6, 2x, g10.5)
inline const Records lintri_element_heading{" ", "", "      Input element list", "   i     j     k      Source", " "};
inline const Records lintri_elements = joined({lintri_element_heading, {"   1     2     3  1.0000    "}});
// (1x // 5x, 'Input fixed potentials' / 6x, 'node', 12x, 'value' / 1x), rows (6x, i3, 9x, f10.5)
inline const Records lintri_fixed{" ",
                           "",
                           "     Input fixed potentials",
                           "      node            value",
                           " ",
                           "        2            0.00000",
                           "        3            1.00000"};
// (1x // 12x, 'Final solution' / 3x, 'i', 8x, 'x', 9x, 'y', 7x, 'potential' // (1x, i3, 2x, f10.5,
// F10.5, 3X, f10.5))
inline const Records lintri_solution{" ",
                              "",
                              "            Final solution",
                              "   i        x         y       potential",
                              "",
                              "   1     0.00000   0.00000      0.66667",
                              "   2     1.00000   0.00000      0.00000",
                              "   3     0.00000   1.00000      1.00000"};
inline const Records lintri_report = joined({lintri_nodes, lintri_elements, lintri_fixed, lintri_solution});

// lintri with node 2 at x = 12345.6 and a potential of -1234.5 at node 1, both beyond F10.5, and the
// source -2.0, beyond the F6.4 part of G10.5.
inline const Records lintri_asterisk_nodes{" ",
                                           "",
                                           "        Input node list",
                                           "   n        x           y",
                                           " ",
                                           "   1     0.00000     0.00000",
                                           "   2  **********     0.00000",
                                           "   3     0.00000     1.00000"};
inline const Records lintri_asterisk_elements = joined({lintri_element_heading, {"   1     2     3  ******    "}});
inline const Records lintri_asterisk_solution{" ",
                                              "",
                                              "            Final solution",
                                              "   i        x         y       potential",
                                              "",
                                              "   1     0.00000   0.00000   **********",
                                              "   2  **********   0.00000      0.00000",
                                              "   3     0.00000   1.00000      1.00000"};
inline const Records lintri_asterisk_report =
    joined({lintri_asterisk_nodes, lintri_asterisk_elements, lintri_fixed, lintri_asterisk_solution});

// hiorder on a 6-node triangle with vertices (0,0), (2,0), (0,2) and an 8-node square [2,4] x [0,2], the
// potential u = x at every node.  Triangle nodes row by row from the first vertex: 1 (0,0); 2 (1,0),
// 3 (0,1); 4 (2,0), 5 (1,1), 6 (0,2).  Square nodes counterclockwise from the corner (xi, eta) = (1, 1):
// (4,2), (3,2), (2,2), (2,1), (2,0), (3,0), (4,0), (4,1), the corner (2,0) being node 4.
// (1x // 8x, 'Input node list' // 2x, 'Node', 6x, 'x', 11x, 'y' / 1x), rows (1x, i3, 2(2x, f10.5))
inline const Records hiorder_nodes{" ",
                            "",
                            "        Input node list",
                            "",
                            "  Node      x           y",
                            " ",
                            "   1     0.00000     0.00000",
                            "   2     1.00000     0.00000",
                            "   3     0.00000     1.00000",
                            "   4     2.00000     0.00000",
                            "   5     1.00000     1.00000",
                            "   6     0.00000     2.00000",
                            "   7     4.00000     2.00000",
                            "   8     3.00000     2.00000",
                            "   9     2.00000     2.00000",
                            "  10     2.00000     1.00000",
                            "  11     3.00000     0.00000",
                            "  12     4.00000     0.00000",
                            "  13     4.00000     1.00000"};
// (1x // 9x, 'Input element list' // '  No   Nodes  Source', '  Element node numbers' / 1x),
// rows (1x, i3, 2x, i4, f10.5, 1x, 15i3)
inline const Records hiorder_elements{" ",
                               "",
                               "         Input element list",
                               "",
                               "  No   Nodes  Source  Element node numbers",
                               " ",
                               "   1     6   0.00000   1  2  3  4  5  6",
                               "   2     8   1.50000   7  8  9 10  4 11 12 13"};
// (1x // 4x, 'Input fixed potentials' // 6x, 'Node', 12x, 'Value' / 1x), rows (6x, i3, 9x, f10.5)
inline const Records hiorder_fixed{" ",
                            "",
                            "    Input fixed potentials",
                            "",
                            "      Node            Value",
                            " ",
                            "        1            0.00000",
                            "       12            4.00000"};
// (1x /// 12x, 'Final solution' // '   i', 8x, 'x', 9x, 'y', 7x, 'Potential' // (1x, i3, 2x, f10.5,
// F10.5, 3x, f10.5))
inline const Records hiorder_solution{" ",
                               "",
                               "",
                               "            Final solution",
                               "",
                               "   i        x         y       Potential",
                               "",
                               "   1     0.00000   0.00000      0.00000",
                               "   2     1.00000   0.00000      1.00000",
                               "   3     0.00000   1.00000      0.00000",
                               "   4     2.00000   0.00000      2.00000",
                               "   5     1.00000   1.00000      1.00000",
                               "   6     0.00000   2.00000      0.00000",
                               "   7     4.00000   2.00000      4.00000",
                               "   8     3.00000   2.00000      3.00000",
                               "   9     2.00000   2.00000      2.00000",
                               "  10     2.00000   1.00000      2.00000",
                               "  11     3.00000   0.00000      3.00000",
                               "  12     4.00000   0.00000      4.00000",
                               "  13     4.00000   1.00000      4.00000"};
inline const Records hiorder_report = joined({hiorder_nodes, hiorder_elements, hiorder_fixed, hiorder_solution});

// satmag on the unit square of two triangles, one of the saturable material.
// (1x // 8x, 'Input node list' // 3x, 'n', 8x, 'x', 11x, 'y' / 1x), rows (1x, i3, 2(2x, f10.5))
inline const Records satmag_nodes{" ",
                           "",
                           "        Input node list",
                           "",
                           "   n        x           y",
                           " ",
                           "   1     0.00000     0.00000",
                           "   2     1.00000     0.00000",
                           "   3     1.00000     1.00000",
                           "   4     0.00000     1.00000"};
// (1x // 6x, 'Input element list' // 3x, 'i', 5x, 'j', 5x, 'k', 6x, 'Source', 3x, 'Material' / 1x),
// rows (1x, i3, 2i6, 2x, f10.5, i7)
inline const Records satmag_elements{" ",
                              "",
                              "      Input element list",
                              "",
                              "   i     j     k      Source   Material",
                              " ",
                              "   1     2     3     0.01000      1",
                              "   1     3     4    -0.01000      0"};
// (1x // 4x, 'Input fixed potentials' // 6x, 'node', 12x, 'value' / 1x), rows (6x, i3, 9x, f10.5)
inline const Records satmag_fixed{" ",
                           "",
                           "    Input fixed potentials",
                           "",
                           "      node            value",
                           " ",
                           "        2            0.00000",
                           "        4            0.00000"};
// (1x/ 16x, 'Newton iteration' // 1x, 'newt', 4x, 'B max', 3x, 'dampg', 3x, 'stepnorm', 4x, 'potnorm',
// 4x,' convgc'), rows (1x, i3, 2x, 0p2f8.3, 1p5e11.2); a flux density from 10000 on overflows F8.3.
inline const Records satmag_newton{" ",
                            "                Newton iteration",
                            "",
                            " newt    B max   dampg   stepnorm    potnorm     convgc",
                            "   1     0.000   0.500   6.67E-04   6.67E-04   1.00E+00",
                            "   2  ********   0.944   1.11E-04   4.44E-04   2.50E-01"};
// (1x //// 12x, 'Final solution' // 3x, 'i', 8x, 'x', 9x, 'y', 7x, 'potential' // (1x, i3, 2x, f10.5,
// F10.5, 3X, f10.5))
inline const Records satmag_solution{" ",
                              "",
                              "",
                              "",
                              "            Final solution",
                              "",
                              "   i        x         y       potential",
                              "",
                              "   1     0.00000   0.00000      0.00044",
                              "   2     1.00000   0.00000      0.00000",
                              "   3     1.00000   1.00000     -0.00012",
                              "   4     0.00000   1.00000      0.00000"};

// lin1d's table for one element with p = q = 1, L = 1, V = 1: the finite element value at x = 0 is
// 5/8 (row 1 of the element matrix (4/3, -5/6) with u2 = 1), the analytic one 1/cosh(1) = 0.648054,
// the error -3.55746 %.  Lines 2 to 100 follow the same formulas, printed as F12.6 prints them.
inline Records lin1d_records() {
  Records r{"   1    0.000000    0.625000    0.648054   -3.557460"};
  for (int i = 2; i <= 100; ++i) {
    const double x = (i - 1) / 100.0;
    const double fe = 0.625 + 0.375 * x;
    const double exact = std::cosh(x) / std::cosh(1.0);
    char line[64];
    std::snprintf(line, sizeof line, " %3d%12.6f%12.6f%12.6f%12.6f", i, x, fe, exact, (fe - exact) / exact * 100.0);
    r.push_back(line);
  }
  r.push_back(" 101    1.000000    1.000000    1.000000    0.000000");
  return r;
}

// stripq with two segments [0, 0.5] and [0.5, 1] at height 0.5: densities 2.65544 and 4.00049, total
// charge 3.32796.  Rows (1x, i3, 2f12.6); the last line stops after the total.
inline const Records stripq_records{"   1    0.000000    2.655440", "   2    0.500000    2.655440",
                             "   2    0.500000    4.000490", "   3    1.000000    4.000490", "   2    3.327960"};

// satmag's whole report.
inline const Records satmag_report = joined({satmag_nodes, satmag_elements, satmag_fixed, satmag_newton, satmag_solution});

}  // namespace fieldplot_test

// The colours of a field picture: the colour map, the colour field of the potential (or of satmag's flux
// density) on the mesh, and the colour bar beside it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "field_layers.h"
#include "geometry.h"
#include "report.h"
#include "svg.h"

namespace fieldplot {

// The colour at t, 0 for the least potential and 1 for the greatest: a perceptually ordered map from
// dark blue-violet through teal and green to yellow, whose lightness rises steadily, so the order of the
// colours reads the same in grey.
std::string colour(double t);

// The values that the colours run over, lo to hi.
struct ColourScale {
  double lo, hi;
  double t(double v) const { return (v - lo) / (hi - lo); }
};

// Each small triangle is filled with a linear gradient along the rise of its potential, its stops at
// the colour map's anchors, so the colour follows the interpolated potential exactly.  The same paint
// strokes the edge a little, which closes the hairline gaps a renderer leaves between neighbours.
void colour_field(Svg& svg, const MeshView& view, const std::vector<Piece>& pieces, const ColourScale& colours);

// satmag's flux density: each element in the colour of its |B|, `flux` by element, uniform over it.
void flux_field(Svg& svg, const MeshView& view, const Field& field, const std::vector<std::optional<Point>>& flux,
                const ColourScale& colours);

// The colour bar `height` tall from `top_left`, its title above it, with the ticks of the values on its
// right and a line across at each of the levels `marked`; where no value is `known`, only the title and
// "none printed".
void colour_bar(Svg& svg, Point top_left, double height, const ColourScale& colours, std::string_view title,
                bool known, const std::vector<double>& marked);

}  // namespace fieldplot

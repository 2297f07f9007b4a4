// Text metrics of the pictures: how wide a text is set in the font the pictures name first, so that a
// layout can keep texts inside the canvas and apart from each other.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fieldplot {

enum class Weight { normal, bold };

// Width in user units of `text` (UTF-8) at font size `size`, from the advance widths of DejaVu Sans.
// A character the table does not hold counts as one em, wider than any it holds.
double text_width(std::string_view text, double size, Weight weight = Weight::normal);

// The text broken at blanks into lines no wider than `width`; a word wider than that stands alone.
std::vector<std::string> wrapped(std::string_view text, double size, double width, Weight weight = Weight::normal);

}  // namespace fieldplot

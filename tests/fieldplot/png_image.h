// A PNG reader for the rendering tests: 8-bit grey, RGB, grey-alpha and RGBA images without interlace,
// as a renderer writes them.  Every chunk's CRC and the Adler-32 sum of the decompressed data are
// checked, so a picture that decodes is the picture the file holds.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace fieldplot_test {

using Rgba = std::array<std::uint8_t, 4>;

struct Image {
  int width = 0, height = 0;
  std::vector<Rgba> pixels;  // row by row from the top
  const Rgba& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]; }
};

// Throws std::runtime_error when the file is not such a PNG or is damaged.
Image read_png(std::string_view file);

// The DEFLATE decompressor under it, for the raw stream without the zlib wrapper.
std::vector<std::uint8_t> inflate(std::string_view deflated);

}  // namespace fieldplot_test

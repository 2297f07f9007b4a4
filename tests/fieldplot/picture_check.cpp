/*
 * Judges an SVG text and its PNG bytes as a pair, returning at the first failed check with the
 * reason in problem. Each step leans on the one before: the root's size is read only from
 * well-formed XML, and the PNG is compared with that size once it has decoded. The share of drawn
 * pixels comes last, so drawn stays 0 when an earlier check fails.
 */
#include "picture_check.h"

#include <charconv>
#include <stdexcept>

#include "png_image.h"
#include "xml_check.h"

namespace fieldplot_test {

namespace {

int pixels(const std::string& attribute) {
  int v = 0;
  // from_chars also succeeds on a leading number, so the end pointer is checked too: "800" gives
  // 800, "800px" and "12.5" give 0.
  const auto [ptr, ec] = std::from_chars(attribute.data(), attribute.data() + attribute.size(), v);
  return (ec == std::errc{} && ptr == attribute.data() + attribute.size()) ? v : 0;
}

}  // namespace

PictureCheck check_picture(std::string_view svg, std::string_view png, int width) {
  PictureCheck c;
  const XmlCheck xml = check_xml(svg);
  if (!xml.well_formed) {
    c.problem = "the SVG is not well-formed XML: " + xml.problem;
    return c;
  }
  if (xml.root != "svg") {
    c.problem = "the root element is <" + xml.root + ">, not <svg>";
    return c;
  }
  c.width = pixels(xml.root_attributes.count("width") ? xml.root_attributes.at("width") : "");
  c.height = pixels(xml.root_attributes.count("height") ? xml.root_attributes.at("height") : "");
  if (c.width != width || c.height <= 0) {
    c.problem = "the SVG is " + std::to_string(c.width) + " by " + std::to_string(c.height) + " pixels, asked for width " +
                std::to_string(width);
    return c;
  }
  Image image;
  try {
    image = read_png(png);
  } catch (const std::runtime_error& e) {
    c.problem = e.what();
    return c;
  }
  if (image.width != c.width || image.height != c.height) {
    c.problem = "the PNG is " + std::to_string(image.width) + " by " + std::to_string(image.height) +
                " pixels, the SVG " + std::to_string(c.width) + " by " + std::to_string(c.height);
    return c;
  }
  const Rgba background = image.at(0, 0);
  std::size_t differ = 0;
  // Alpha counts in the comparison as well. Of 800 by 600 pixels, 4800 must differ to reach
  // least_drawn.
  for (const Rgba& p : image.pixels) differ += p != background ? 1 : 0;
  c.drawn = static_cast<double>(differ) / static_cast<double>(image.pixels.size());
  if (c.drawn < least_drawn) c.problem = "the PNG is blank: " + std::to_string(differ) + " pixels drawn";
  return c;
}

}  // namespace fieldplot_test

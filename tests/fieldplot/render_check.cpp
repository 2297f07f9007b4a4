// render_check SVG PNG WIDTH: the checks of picture_check.h on a picture and its rendering, for the
// tests that run the programs on their examples.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "picture_check.h"

namespace {

bool slurp(const char* path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  out = all.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: render_check SVG PNG WIDTH\n";
    return 2;
  }
  std::string svg, png;
  if (!slurp(argv[1], svg) || !slurp(argv[2], png)) {
    std::cerr << "render_check: cannot read " << argv[1] << " or " << argv[2] << "\n";
    return 1;
  }
  const fieldplot_test::PictureCheck c = fieldplot_test::check_picture(svg, png, std::stoi(argv[3]));
  if (!c.problem.empty()) {
    std::cerr << "render_check: " << argv[1] << ": " << c.problem << "\n";
    return 1;
  }
  std::printf("%s: well-formed, %d by %d pixels, %.1f %% of them drawn\n", argv[1], c.width, c.height, 100.0 * c.drawn);
  return 0;
}

#include "geometry.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>

namespace fieldplot {

int triangle_order(int count) {
  switch (count) {
    case 3: return 1;
    case 6: return 2;
    case 10: return 3;
    case 15: return 4;
    default: return 0;
  }
}

constexpr int quad_nodes = 8;

bool drawable(int count) { return triangle_order(count) > 0 || count == quad_nodes; }

std::vector<int> corner_nodes(int count) {
  if (count == quad_nodes) return {0, 2, 4, 6};
  const int order = triangle_order(count);
  if (order == 0) return {};
  // Vertex 1 is node 1, vertex 2 the first node of the last row, vertex 3 the last node.
  return {0, count - 1 - order, count - 1};
}

namespace {

// Node of a triangle of order N in row r (0 at the first vertex) at position c from the second vertex's
// side: rows are numbered on from the first vertex, so it is node r(r+1)/2 + c, counted from 0.
std::size_t lagrange_node(int r, int c) { return static_cast<std::size_t>(r * (r + 1) / 2 + c); }

// The Lagrange factor of a triangle coordinate: the product over q = 0 .. m-1 of (t - q) / (q + 1), which
// is 1 at t = m and 0 at t = 0 .. m-1.
double lagrange_factor(int m, double t) {
  double f = 1.0;
  for (int q = 0; q < m; ++q) f *= (t - q) / (q + 1);
  return f;
}

struct Sample {
  Point p;
  Number v;
};

// Small triangles between the points of a grid of samples; rows[R][C] is the sample in fine row R at
// fine position C, rows numbered on from the first vertex as the element's nodes are.
void triangle_pieces(const std::vector<std::vector<Sample>>& rows, std::vector<Piece>& pieces) {
  auto piece = [&](const Sample& a, const Sample& b, const Sample& c) {
    pieces.push_back({{a.p, b.p, c.p}, {a.v, b.v, c.v}});
  };
  // Between rows R and R+1: R+1 triangles pointing away from the first vertex, R pointing towards it,
  // all with the orientation of the element.
  for (std::size_t r = 0; r + 1 < rows.size(); ++r) {
    for (std::size_t c = 0; c <= r; ++c) piece(rows[r][c], rows[r + 1][c], rows[r + 1][c + 1]);
    for (std::size_t c = 0; c < r; ++c) piece(rows[r][c], rows[r + 1][c + 1], rows[r][c + 1]);
  }
}

// The triangle of order N as the program computes it: straight-sided through its three vertices, its
// other nodes at their regular positions, the potential the polynomial of degree N through the nodal
// values.  Each side of the node lattice is cut into `cuts` pieces.
void split_triangle(int order, int cuts, std::span<const Point> nodes, std::span<const Number> values,
                    std::vector<Piece>& pieces) {
  const int n = static_cast<int>(nodes.size());
  const Point v1 = nodes[0], v2 = nodes[static_cast<std::size_t>(n - 1 - order)], v3 = nodes[static_cast<std::size_t>(n - 1)];
  const bool known = std::all_of(values.begin(), values.end(), [](const Number& v) { return v.has_value(); });
  const int fine = order * cuts;
  std::vector<std::vector<Sample>> rows(static_cast<std::size_t>(fine + 1));
  for (int r = 0; r <= fine; ++r) {
    for (int c = 0; c <= r; ++c) {
      // Triangle coordinates of the point, in steps of the fine lattice and from 0 to 1.
      const double a = fine - r, b = r - c, cc = c;
      const double l1 = a / fine, l2 = b / fine, l3 = cc / fine;
      Sample s{{(a * v1.x + b * v2.x + cc * v3.x) / fine, (a * v1.y + b * v2.y + cc * v3.y) / fine}, std::nullopt};
      if (r % cuts == 0 && c % cuts == 0) {
        // A node: its printed value, free of rounding.
        s.v = values[lagrange_node(r / cuts, c / cuts)];
      } else if (known) {
        double u = 0.0;
        for (int nr = 0; nr <= order; ++nr) {
          for (int nc = 0; nc <= nr; ++nc) {
            const double phi = lagrange_factor(order - nr, order * l1) * lagrange_factor(nr - nc, order * l2) *
                               lagrange_factor(nc, order * l3);
            u += phi * *values[lagrange_node(nr, nc)];
          }
        }
        s.v = u;
      }
      if (!known) s.v = std::nullopt;
      rows[static_cast<std::size_t>(r)].push_back(s);
    }
  }
  triangle_pieces(rows, pieces);
}

// Positions of the quadrilateral's nodes in its reference square: counterclockwise from the corner (1, 1),
// corners at the odd node numbers.
constexpr std::array<Point, quad_nodes> quad_reference{
    {{1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}}};

// The eight serendipity shape functions at (xi, eta).
std::array<double, quad_nodes> quad_shape(double xi, double eta) {
  std::array<double, quad_nodes> alpha{};
  for (std::size_t m = 0; m < quad_nodes; ++m) {
    const double a = quad_reference[m].x;
    const double b = quad_reference[m].y;
    if (a == 0.0) {
      alpha[m] = (1.0 - xi * xi) * (1.0 + eta * b) / 2.0;
    } else if (b == 0.0) {
      alpha[m] = (1.0 + xi * a) * (1.0 - eta * eta) / 2.0;
    } else {
      alpha[m] = (1.0 + xi * a) * (1.0 + eta * b) * (xi * a + eta * b - 1.0) / 4.0;
    }
  }
  return alpha;
}

// The quadrilateral by its own isoparametric map: position and potential both from the shape functions,
// on a grid of the reference square through its nodes and halfway between them, each step cut into `cuts`.
void split_quad(int cuts, std::span<const Point> nodes, std::span<const Number> values, std::vector<Piece>& pieces) {
  const int steps = 4 * cuts;
  const bool known = std::all_of(values.begin(), values.end(), [](const Number& v) { return v.has_value(); });
  const std::size_t size = static_cast<std::size_t>(steps + 1);
  std::vector<Sample> grid(size * size);
  for (int i = 0; i <= steps; ++i) {
    for (int j = 0; j <= steps; ++j) {
      const double xi = -1.0 + 2.0 * i / steps;
      const double eta = -1.0 + 2.0 * j / steps;
      const std::array<double, quad_nodes> alpha = quad_shape(xi, eta);
      Sample s{{0.0, 0.0}, known ? Number(0.0) : std::nullopt};
      for (std::size_t m = 0; m < quad_nodes; ++m) {
        s.p.x += alpha[m] * nodes[m].x;
        s.p.y += alpha[m] * nodes[m].y;
        if (known) *s.v += alpha[m] * *values[m];
      }
      // At the nodes themselves keep the printed values, free of rounding.
      for (std::size_t m = 0; m < quad_nodes; ++m) {
        if (quad_reference[m].x == xi && quad_reference[m].y == eta) s = {nodes[m], values[m]};
      }
      grid[static_cast<std::size_t>(i) * size + static_cast<std::size_t>(j)] = s;
    }
  }
  auto piece = [&](const Sample& a, const Sample& b, const Sample& c) {
    pieces.push_back({{a.p, b.p, c.p}, {a.v, b.v, c.v}});
  };
  for (std::size_t i = 0; i + 1 < size; ++i) {
    for (std::size_t j = 0; j + 1 < size; ++j) {
      const Sample &a = grid[i * size + j], &b = grid[(i + 1) * size + j], &c = grid[(i + 1) * size + j + 1],
                   &d = grid[i * size + j + 1];
      piece(a, b, c);
      piece(a, c, d);
    }
  }
}

}  // namespace

std::size_t piece_count(int count, int cuts) {
  cuts = std::max(cuts, 1);
  if (count == quad_nodes) {
    const std::size_t steps = 4 * static_cast<std::size_t>(cuts);
    return 2 * steps * steps;
  }
  const int order = triangle_order(count);
  const std::size_t fine = static_cast<std::size_t>(order) * static_cast<std::size_t>(order == 1 ? 1 : cuts);
  return fine * fine;
}

void split_element(std::span<const Point> nodes, std::span<const Number> values, int cuts, std::vector<Piece>& pieces) {
  const int count = static_cast<int>(nodes.size());
  cuts = std::max(cuts, 1);
  if (count == quad_nodes) {
    split_quad(cuts, nodes, values, pieces);
    return;
  }
  const int order = triangle_order(count);
  if (order == 0) return;
  // A first-order triangle's potential is linear: one piece is exact.
  split_triangle(order, order == 1 ? 1 : cuts, nodes, values, pieces);
}

std::vector<Piece> split_element(std::span<const Point> nodes, std::span<const Number> values, int cuts) {
  std::vector<Piece> pieces;
  pieces.reserve(piece_count(static_cast<int>(nodes.size()), cuts));
  split_element(nodes, values, cuts, pieces);
  return pieces;
}

namespace {

// The segment of `piece`, of known values v, where the potential equals `level`, if the level cuts it.
void cut_piece(const Piece& piece, const std::array<double, 3>& v, double level, std::vector<Segment>& segments) {
  std::array<Point, 2> ends{};
  std::size_t found = 0;
  for (std::size_t a = 0; a < 3; ++a) {
    const std::size_t b = (a + 1) % 3;
    if ((v[a] > level) == (v[b] > level)) continue;
    const double t = (level - v[a]) / (v[b] - v[a]);
    ends[found++] = {piece.p[a].x + t * (piece.p[b].x - piece.p[a].x),
                     piece.p[a].y + t * (piece.p[b].y - piece.p[a].y)};
  }
  // The level crosses either no edge or exactly two.
  if (found == 2 && !(ends[0] == ends[1])) segments.push_back({ends[0], ends[1]});
}

}  // namespace

std::vector<Segment> contour(std::span<const Piece> pieces, double level) {
  std::vector<Segment> segments;
  for (const Piece& piece : pieces) {
    if (!piece.v[0] || !piece.v[1] || !piece.v[2]) continue;
    cut_piece(piece, {*piece.v[0], *piece.v[1], *piece.v[2]}, level, segments);
  }
  return segments;
}

std::vector<std::vector<Segment>> contours(std::span<const Piece> pieces, std::span<const double> levels) {
  std::vector<std::vector<Segment>> segments(levels.size());
  const bool ordered = std::none_of(levels.begin(), levels.end(), [](double l) { return std::isnan(l); }) &&
                       std::is_sorted(levels.begin(), levels.end());
  for (const Piece& piece : pieces) {
    if (!piece.v[0] || !piece.v[1] || !piece.v[2]) continue;
    const std::array<double, 3> v{*piece.v[0], *piece.v[1], *piece.v[2]};
    // A level cuts the piece when some corner lies above it and some not: from the least value, up to
    // but not at the greatest.  Where a value or a level is not a number, every level is tried.
    std::size_t first = 0, end = levels.size();
    if (ordered && !std::isnan(v[0]) && !std::isnan(v[1]) && !std::isnan(v[2])) {
      const auto [lo, hi] = std::minmax({v[0], v[1], v[2]});
      first = static_cast<std::size_t>(std::lower_bound(levels.begin(), levels.end(), lo) - levels.begin());
      end = static_cast<std::size_t>(std::lower_bound(levels.begin(), levels.end(), hi) - levels.begin());
    }
    for (std::size_t k = first; k < end; ++k) cut_piece(piece, v, levels[k], segments[k]);
  }
  return segments;
}

std::vector<std::vector<Point>> polylines(std::span<const Segment> segments, double tolerance) {
  using Key = std::pair<long long, long long>;
  auto key = [&](Point p) { return Key{std::llround(p.x / tolerance), std::llround(p.y / tolerance)}; };
  // The segments that end at each point: segment index times 2, plus 1 for its second end.
  std::map<Key, std::vector<std::size_t>> ends;
  for (std::size_t k = 0; k < segments.size(); ++k) {
    ends[key(segments[k].a)].push_back(2 * k);
    ends[key(segments[k].b)].push_back(2 * k + 1);
  }
  std::vector<bool> used(segments.size(), false);
  // The far end of an unused segment that ends at p, taking the segment; nothing when there is none.
  auto next = [&](Point p) -> std::optional<Point> {
    const auto it = ends.find(key(p));
    if (it == ends.end()) return std::nullopt;
    for (const std::size_t end : it->second) {
      const std::size_t k = end / 2;
      if (used[k]) continue;
      used[k] = true;
      return end % 2 == 0 ? segments[k].b : segments[k].a;
    }
    return std::nullopt;
  };
  std::vector<std::vector<Point>> lines;
  for (std::size_t k = 0; k < segments.size(); ++k) {
    if (used[k]) continue;
    used[k] = true;
    std::vector<Point> forward{segments[k].a, segments[k].b};
    while (const std::optional<Point> p = next(forward.back())) forward.push_back(*p);
    std::vector<Point> backward;
    for (std::optional<Point> p = next(forward.front()); p; p = next(backward.back())) backward.push_back(*p);
    std::vector<Point> line(backward.rbegin(), backward.rend());
    line.insert(line.end(), forward.begin(), forward.end());
    lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<double> contour_levels(double lo, double hi, int count) {
  std::vector<double> levels;
  for (int k = 1; k <= count; ++k) levels.push_back(lo + (hi - lo) * k / (count + 1));
  return levels;
}

std::optional<Point> gradient(const Piece& piece) {
  if (!piece.v[0] || !piece.v[1] || !piece.v[2]) return std::nullopt;
  const Point& p0 = piece.p[0];
  const double x1 = piece.p[1].x - p0.x, y1 = piece.p[1].y - p0.y;
  const double x2 = piece.p[2].x - p0.x, y2 = piece.p[2].y - p0.y;
  const double dv1 = *piece.v[1] - *piece.v[0], dv2 = *piece.v[2] - *piece.v[0];
  const double det = x1 * y2 - x2 * y1;
  if (det == 0.0) return std::nullopt;
  return Point{(dv1 * y2 - dv2 * y1) / det, (x1 * dv2 - x2 * dv1) / det};
}

Ramp ramp(const Piece& piece) {
  const std::array<double, 3> v{*piece.v[0], *piece.v[1], *piece.v[2]};
  const std::size_t low = static_cast<std::size_t>(std::min_element(v.begin(), v.end()) - v.begin());
  const double high = *std::max_element(v.begin(), v.end());
  Ramp r{piece.p[low], piece.p[low], v[low], high};
  const std::optional<Point> g = gradient(piece);
  if (!g || high == v[low]) return r;
  // The ramp runs along the gradient for the rise from low to high.
  const double reach = (high - v[low]) / (g->x * g->x + g->y * g->y);
  r.to = {r.from.x + reach * g->x, r.from.y + reach * g->y};
  return r;
}

std::vector<std::optional<Point>> flux_density(const Field& field) {
  std::vector<std::optional<Point>> b;
  for (const Element& e : field.elements) {
    Piece piece{};
    bool placed = e.nodes.size() == 3;
    for (std::size_t k = 0; placed && k < 3; ++k) {
      const Count& n = e.nodes[k];
      const std::size_t i = n ? static_cast<std::size_t>(*n - 1) : 0;
      placed = n && field.x[i] && field.y[i] && i < field.potential.size();
      if (placed) {
        piece.p[k] = {*field.x[i], *field.y[i]};
        piece.v[k] = field.potential[i];
      }
    }
    const std::optional<Point> g = placed ? gradient(piece) : std::nullopt;
    b.push_back(g ? std::optional<Point>(Point{g->y, -g->x}) : std::nullopt);
  }
  return b;
}

Ticks ticks(double lo, double hi, int target) {
  if (!(hi > lo)) return {{lo}, 1.0};
  const double raw = (hi - lo) / std::max(target, 1);
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  const double norm = raw / power;
  const double step = (norm < 1.5 ? 1.0 : norm < 3.0 ? 2.0 : norm < 7.0 ? 5.0 : 10.0) * power;
  // Values are whole multiples of the step, so they print exactly at the step's decimals.
  constexpr double slack = 1e-9;
  Ticks t{{}, step};
  for (double k = std::ceil(lo / step - slack); k <= std::floor(hi / step + slack); k += 1.0) {
    const double value = k * step;
    t.values.push_back(std::abs(value) < step * slack ? 0.0 : value);
  }
  return t;
}

int decimals(double step) {
  constexpr double slack = 1e-9;
  return std::max(0, static_cast<int>(std::ceil(-std::log10(step) - slack)));
}

}  // namespace fieldplot

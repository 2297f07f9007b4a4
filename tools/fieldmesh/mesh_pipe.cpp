/*
 * Turns a mesh, or just the counts of one, into a flat run of bytes and back, and frames such
 * payloads as records. The bytes carry no field names or version: the writing and the reading
 * function of each pair walk the same fields in the same order and widths, so a change to one must
 * be made to its twin. All reading goes through one cursor that tests the bytes left before it
 * moves, and the first thing that does not hold throws a MeshError, so a caller gets a whole mesh
 * or none. Framing is separate and does not look into payloads.
 */
#include "mesh_pipe.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <type_traits>

namespace fieldmesh {

namespace {

// The most that fieldmesh takes of what no capacity bounds.
constexpr std::uint32_t most_types = 64;
constexpr std::uint32_t most_element_nodes = 1024;
constexpr std::uint32_t most_order = 10;
constexpr std::uint32_t most_name = 4096;
constexpr std::uint32_t most_groups = 100000;

class Writer {
 public:
  // Numbers go out as they lie in memory, without conversion of byte order, so both ends must
  // share one representation. Callers cast to fixed-width types where the width of the field's own
  // type could vary.
  template <typename Number>
  void number(Number v) {
    static_assert(std::is_arithmetic_v<Number>);
    char b[sizeof v];
    std::memcpy(b, &v, sizeof v);
    bytes.append(b, sizeof v);
  }
  void text(const std::string& t) {
    number(static_cast<std::uint32_t>(t.size()));
    bytes += t;
  }
  std::string bytes;
};

class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  template <typename Number>
  Number number() {
    Number v{};
    need(sizeof v);
    std::memcpy(&v, bytes_.data() + at_, sizeof v);
    at_ += sizeof v;
    return v;
  }
  // A count of items of at least `each` bytes, no more than `most` and no more than the bytes left hold.
  std::size_t count(std::size_t most, std::size_t each, const char* what) {
    const auto n = number<std::uint32_t>();
    // The limit is tested before the bytes, so a count that is too large is reported with its
    // number and not as a mesh cut short.
    if (n > most) throw MeshError(std::string("the mesh from Gmsh has ") + std::to_string(n) + " " + what +
                                  ", beyond the " + std::to_string(most) + " that fieldmesh takes");
    need(n * each);
    return n;
  }
  // A name, its control characters as '?': fieldmesh's messages quote names, one message a line.
  std::string text() {
    const std::size_t n = count(most_name, 1, "bytes in a name");
    std::string t(bytes_.substr(at_, n));
    at_ += n;
    for (char& c : t) {
      // The cast matters where char is signed: bytes of 0x80 and above, as in UTF-8 names, would
      // be negative there, count as below 0x20 and become '?'.
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    return t;
  }
  void finish() const {
    if (at_ != bytes_.size()) throw MeshError("the mesh from Gmsh has bytes after its end");
  }

 private:
  void need(std::size_t n) const {
    // The cursor never passes the end, so the subtraction cannot wrap, whereas a test of at_ + n
    // against the size could.
    if (n > bytes_.size() - at_) throw MeshError("the mesh from Gmsh is cut short");
  }
  std::string_view bytes_;
  std::size_t at_ = 0;
};

bool complete_triangle(const ElementType& t) {
  return t.dim == 2 && t.corners == 3 && t.nodes == (t.order + 1) * (t.order + 2) / 2;
}

// The reference coordinates on which fieldmesh orders an element's nodes: for a complete triangle each
// node at its own point of the triangle's lattice, for a quadrilateral each within the reference square.
void check_type(int tag, const ElementType& t) {
  const auto refuse = [&](const std::string& why) {
    throw MeshError("the mesh from Gmsh has element type " + std::to_string(tag) + " " + why);
  };
  // These ranges come first because the rest relies on them: the product below needs counts that
  // are not negative, and a triangle of order 0, which would have one node, falls here because its
  // three corners exceed its nodes.
  if (t.dim < 0 || t.dim > 3 || t.order < 0 || t.order > static_cast<int>(most_order) || t.nodes < 1 ||
      t.nodes > static_cast<int>(most_element_nodes) || t.corners < 1 || t.corners > t.nodes) {
    refuse("of impossible dimension, order or counts of nodes");
  }
  // A type of 6 nodes in 2 dimensions must bring 12 values. The indexing by 2k and 2k + 1 further
  // down depends on this.
  if (t.local.size() != static_cast<std::size_t>(t.nodes) * static_cast<std::size_t>(t.dim)) {
    refuse("with " + std::to_string(t.local.size()) + " reference coordinates for its " + std::to_string(t.nodes) +
           " nodes");
  }
  for (double v : t.local) {
    if (!std::isfinite(v) || std::fabs(v) > 1) refuse("with a node outside the reference element");
  }
  if (!complete_triangle(t)) return;
  const int n = t.order;
  std::set<std::pair<long, long>> points;
  for (int k = 0; k < t.nodes; ++k) {
    const double u = t.local[2 * static_cast<std::size_t>(k)] * n, v = t.local[2 * static_cast<std::size_t>(k) + 1] * n;
    const long b = std::lround(u), c = std::lround(v);
    // Scaled by the order, each node must fall on whole steps (b, c) with b + c no more than n. In
    // order 2 the node (0.5, 0) becomes (1, 0) and passes. As there are as many nodes as lattice
    // points, refusing repeats also proves that no point is left out.
    if (std::fabs(u - static_cast<double>(b)) > 1e-6 || std::fabs(v - static_cast<double>(c)) > 1e-6 || b < 0 ||
        c < 0 || b + c > n || !points.emplace(b, c).second) {
      refuse("whose nodes are not the points of a triangle's lattice of order " + std::to_string(n));
    }
  }
}

// A coordinate that the programs hold: finite in single precision.
bool single_finite(double v) { return std::isfinite(v) && std::isfinite(static_cast<float>(v)); }

std::string coordinate_text(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

}  // namespace

void frame_record(char* buffer, char kind, std::size_t length) {
  // The length must fit in 32 bits, as the cast drops anything above. It is copied with memcpy
  // because buffer + 1 need not be aligned for an integer.
  const auto n = static_cast<std::uint32_t>(length);
  buffer[0] = kind;
  std::memcpy(buffer + 1, &n, sizeof n);
}

std::string record(char kind, std::string_view payload) {
  std::string r(record_header, '\0');
  frame_record(r.data(), kind, payload.size());
  r += payload;
  return r;
}

// The payloads are views into `bytes`, which must outlive the records.
std::vector<Record> records_of(std::string_view bytes, bool& cut) {
  std::vector<Record> records;
  std::size_t at = 0;
  while (bytes.size() - at >= record_header) {
    std::uint32_t n = 0;
    std::memcpy(&n, bytes.data() + at + 1, sizeof n);
    // A header whose payload has not wholly arrived ends the walk with `at` still before it, which
    // sets `cut`. Of 12 bytes, a record with a payload of 3 takes 8, and the 4 left are too few
    // for a header. Empty input gives no records and no cut.
    if (n > bytes.size() - at - record_header) break;
    records.push_back({bytes[at], bytes.substr(at + record_header, n)});
    at += record_header + n;
  }
  cut = at != bytes.size();
  return records;
}

std::string mesh_bytes(const Mesh& mesh) {
  Writer w;
  w.number(static_cast<std::uint32_t>(mesh.nodes.size()));
  for (const auto& [tag, xyz] : mesh.nodes) {
    w.number(static_cast<std::uint64_t>(tag));
    for (double v : xyz) w.number(v);
  }
  w.number(static_cast<std::uint32_t>(mesh.types.size()));
  for (const auto& [tag, t] : mesh.types) {
    w.number(static_cast<std::int32_t>(tag));
    w.text(t.name);
    for (int v : {t.dim, t.order, t.nodes, t.corners}) w.number(static_cast<std::int32_t>(v));
    w.number(static_cast<std::uint32_t>(t.local.size()));
    for (double v : t.local) w.number(v);
  }
  w.number(static_cast<std::uint32_t>(mesh.elements.size()));
  for (const Element& e : mesh.elements) {
    w.number(static_cast<std::int32_t>(e.type));
    w.number(static_cast<std::int32_t>(e.surface));
    w.number(static_cast<std::uint32_t>(e.nodes.size()));
    for (std::size_t n : e.nodes) w.number(static_cast<std::uint64_t>(n));
  }
  w.number(static_cast<std::uint32_t>(mesh.groups.size()));
  for (const PhysicalGroup& g : mesh.groups) {
    w.number(static_cast<std::int32_t>(g.dim));
    w.number(static_cast<std::int32_t>(g.tag));
    w.text(g.name);
    w.number(static_cast<std::uint32_t>(g.entities.size()));
    for (int e : g.entities) w.number(static_cast<std::int32_t>(e));
    w.number(static_cast<std::uint32_t>(g.nodes.size()));
    for (std::size_t n : g.nodes) w.number(static_cast<std::uint64_t>(n));
  }
  return w.bytes;
}

Mesh mesh_of_bytes(std::string_view bytes, const MeshBound& most) {
  Reader r(bytes);
  Mesh mesh;
  // 32 bytes is the exact size of a node: an 8-byte tag and three 8-byte coordinates.
  for (std::size_t i = 0, n = r.count(most.nodes, 32, "nodes"); i < n; ++i) {
    const auto tag = r.number<std::uint64_t>();
    std::array<double, 3> xyz{};
    for (double& v : xyz) v = r.number<double>();
    if (!mesh.nodes.emplace(tag, xyz).second) throw MeshError("the mesh from Gmsh has node " + std::to_string(tag) + " twice");
    // A value such as 1e39 is finite as a double but becomes infinite in single precision, so both
    // forms are tested.
    if (!single_finite(xyz[0]) || !single_finite(xyz[1]) || !single_finite(xyz[2])) {
      throw MeshError("node " + std::to_string(tag) + " of the mesh lies at (" + coordinate_text(xyz[0]) + ", " +
                      coordinate_text(xyz[1]) + ", " + coordinate_text(xyz[2]) +
                      "): the programs take coordinates that are finite numbers of single precision");
    }
  }
  for (std::size_t i = 0, n = r.count(most_types, 32, "element types"); i < n; ++i) {
    const auto tag = r.number<std::int32_t>();
    ElementType t;
    t.name = r.text();
    t.dim = r.number<std::int32_t>();
    t.order = r.number<std::int32_t>();
    t.nodes = r.number<std::int32_t>();
    t.corners = r.number<std::int32_t>();
    // This only bounds the allocation, at 3 * 1024 values; check_type then holds the number to
    // nodes times dim. It must run before the type is moved into the map.
    t.local.resize(r.count(3 * most_element_nodes, 8, "reference coordinates"));
    for (double& v : t.local) v = r.number<double>();
    check_type(tag, t);
    if (!mesh.types.emplace(tag, std::move(t)).second) {
      throw MeshError("the mesh from Gmsh has element type " + std::to_string(tag) + " twice");
    }
  }
  const std::size_t elements = r.count(most.elements, 12, "elements");
  // The count has already been held against the capacity and the bytes left, so a false count
  // cannot make this reserve a huge block.
  mesh.elements.reserve(elements);
  for (std::size_t i = 0; i < elements; ++i) {
    Element e;
    e.type = r.number<std::int32_t>();
    e.surface = r.number<std::int32_t>();
    e.nodes.resize(r.count(most_element_nodes, 8, "nodes in an element"));
    for (std::size_t& tag : e.nodes) tag = r.number<std::uint64_t>();
    // The types must precede the elements in the payload, since each element is looked up among
    // them here. Types of other dimensions may be described, but no element may use them.
    const auto type = mesh.types.find(e.type);
    if (type == mesh.types.end() || type->second.dim != 2 ||
        e.nodes.size() != static_cast<std::size_t>(type->second.nodes)) {
      throw MeshError("element " + std::to_string(i + 1) + " from Gmsh is not one of " +
                      (type == mesh.types.end() ? "the types described"
                                                : "the " + std::to_string(type->second.nodes) + " nodes of its type"));
    }
    mesh.elements.push_back(std::move(e));
  }
  for (std::size_t i = 0, n = r.count(most_groups, 20, "physical groups"); i < n; ++i) {
    PhysicalGroup g;
    g.dim = r.number<std::int32_t>();
    g.tag = r.number<std::int32_t>();
    g.name = r.text();
    // The limit is the largest 32-bit number, so only the bytes left, at 4 for each entity, bound
    // this count.
    for (std::size_t k = 0, m = r.count(std::numeric_limits<std::uint32_t>::max(), 4, "entities in a group"); k < m; ++k) {
      g.entities.insert(r.number<std::int32_t>());
    }
    // These tags are not looked up among the mesh's nodes, so users of a group must allow for a
    // tag that they do not find.
    for (std::size_t k = 0, m = r.count(most.nodes, 8, "nodes in a group"); k < m; ++k) {
      g.nodes.insert(r.number<std::uint64_t>());
    }
    if (g.dim < 0 || g.dim > 3) throw MeshError("the mesh from Gmsh has a physical group of dimension " + std::to_string(g.dim));
    mesh.groups.push_back(std::move(g));
  }
  r.finish();
  return mesh;
}

std::string beyond_bytes(const Beyond& b) {
  Writer w;
  w.number(b.nodes);
  w.number(b.elements);
  w.number(b.size);
  w.number(b.area);
  w.number(static_cast<std::uint8_t>(b.estimated));
  return w.bytes;
}

Beyond beyond_of_bytes(std::string_view bytes) {
  Reader r(bytes);
  Beyond b;
  b.nodes = r.number<std::uint64_t>();
  b.elements = r.number<std::uint64_t>();
  b.size = r.number<double>();
  b.area = r.number<double>();
  b.estimated = r.number<std::uint8_t>() != 0;
  r.finish();
  // The negated comparisons also catch NaN, for which every ordered comparison is false. An area
  // of zero passes, a size of zero does not.
  if (!(b.size > 0) || !std::isfinite(b.size) || !(b.area >= 0) || !std::isfinite(b.area)) {
    throw MeshError("the counts of the mesh from Gmsh come with an impossible size");
  }
  return b;
}

}  // namespace fieldmesh

// The lists of a problem's input: the node list, the element list and the prescribed potentials of the
// two-dimensional programs, and the segment list of the one-dimensional ones.
//
// None of the mesh lists has a count: each ends on an entry whose key repeats the key of the entry before
// it (a node's coordinates, an element's node numbers, a prescribed node's number), the first entry being
// compared with start values that no real entry is expected to hold.  Each entry is one free-format read
// statement, whose variables keep their values from one entry to the next, so that after a first entry a
// line holding only a slash repeats it and ends the list.  Each program's input routine calls these with
// its own columns, format texts and report numbers; they store into the program's records through the
// views below, and check every index that comes from the input before it touches them.  Input that would
// reach outside the records is refused: the input routine's report with the program's number for it,
// then the end of the run with a diagnostic that names the input line, quotes it and says what was wrong.
#pragma once

#include <cstdint>
#include <string_view>

#include "console.h"
#include "matrix.h"
#include "programs.h"

namespace fc {

// An array of a program's record as the list readers see it: its storage and its length, each access
// checked as Vec and Mat check theirs.  Empty where a program's records have no such column.
template <class T>
class Store {
 public:
  Store() = default;
  template <int N>
  Store(Vec<T, N>& v) : data_(v.data()), length_(N) {}  // NOLINT: implicit by design
  template <int LD, int NC, Made made>
  Store(Mat<T, LD, NC, made>& m) : data_(m.data()), length_(static_cast<long>(LD) * NC) {}  // NOLINT

  T& operator()(long i) const {
    if (i < 1 || i > length_) index_fault(i, length_);
    return data_[i - 1];
  }
  long length() const { return length_; }

 private:
  T* data_ = nullptr;
  long length_ = 0;
};

// The input routine that reads the lists: its console, and its program's report numbers: its name
// (MESHIN), the refusals, and the end of input inside a list, where a number of 0 means that the end of
// input inside the node or the element list ends the run and that it completes the prescribed potentials.
struct MeshInput {
  Console& con;
  const Reports& reports;
};

// The node list: lines "x y", node n being the n-th line; the list ends with a line that repeats the
// coordinates of the one before it, neither stored nor echoed.
struct NodeList {
  std::string_view heading;  // format text of the heading, written with no list
  std::string_view echo;     // format text of a node's echo: (n, x, y)
  Real start;                // the coordinates a first line is compared with
};

// Where the nodes go; as many as x holds.
struct Nodes {
  std::int32_t& nnodes;
  Store<Real> x;
  Store<Real> y;
};

// The element list, in the columns of ElementLine: "i j k s" (three vertices and the source density),
// "i j k s m" (and the material number), or "nn s n1 .. nn" (the node count, the source density and that
// many node numbers, at most 15 read; the echo begins with the element's number).  It ends with a line
// whose node numbers repeat those of the element before it, the first line being compared with node
// numbers 0; the source density, the material and the count play no part.  Only the positions that the
// line gives are compared, and only they are kept for the next comparison, so that a count of 0 or less
// makes a repeat.
struct ElementList {
  std::string_view heading;  // format text of the heading, written with no list
  std::string_view echo;     // format text of an element's echo: the line's columns
  ElementLine line;
};

// Where the elements go: the node numbers of element e in column e of `nodes`, at most as many as a
// column holds, and as many elements as it has columns; `extra` takes the material number or the node
// count of ElementLine.
struct Elements {
  template <int LD, int NC, Made made>
  Elements(std::int32_t& nelems, Mat<std::int32_t, LD, NC, made>& nodes, Vec<Real, NC>& source,
           Store<std::int32_t> extra = {})
      : nelems(nelems), nodes(nodes), per_element(LD), source(source), extra(extra) {}

  std::int32_t& nelems;
  Store<std::int32_t> nodes;
  std::int32_t per_element;
  Store<Real> source;
  Store<std::int32_t> extra;
};

// The prescribed potentials: lines "n v"; the list ends with a line that repeats the node number of the
// one before it, the first line being compared with node 0.  A node given twice, not in a row, keeps the
// later value.
struct PotentialList {
  std::string_view heading;  // format text of the heading, written with no list
  std::string_view echo;     // format text of a prescribed potential's echo: (n, v)
};

// Where the prescribed potentials go: before the first line, fixed is cleared for the nodes 1 to nnodes,
// pot for 1 to `cleared`.
struct Potentials {
  std::int32_t nnodes;
  Store<bool> fixed;
  Store<Real> pot;
  std::int32_t cleared;
};

// Each writes the list's heading, then reads and echoes its lines; false where the input ended inside the
// list (after its report, where the program has one), so that the input routine returns with what it has.
bool read_nodes(const MeshInput& in, const NodeList& list, const Nodes& nodes);
bool read_elements(const MeshInput& in, const ElementList& list, const Elements& elements, std::int32_t nnodes);
bool read_potentials(const MeshInput& in, const PotentialList& list, const Potentials& potentials);

// The segment list of lin1d and stripq: lines "k w", each cutting a segment of length w into k equal
// pieces that continue the nodes from the last one (node 1 is at x = 0); the list ends with the input.  A
// line with k of 0 or less, or one that would bring the nodes beyond `capacity`, is reported under the
// input routine's name with the number refused_segment(k) and left out.  A value that a line leaves out
// counts as 0.  nodes counts the nodes so far (1 at the start); xnode holds their coordinates.
void read_segments(Console& con, const Reports& reports, std::int32_t capacity, std::int32_t& nodes,
                   const Store<Real>& xnode);

}  // namespace fc

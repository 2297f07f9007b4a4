#include "hiorder_common.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "chol.h"
#include "command.h"
#include "errmsg.h"
#include "fatal.h"
#include "fault.h"
#include "mesh_lists.h"
#include "platform.h"
#include "reader.h"

namespace hiorder {

using fc::Real;
using namespace fc::literals;

fc::RealArray Unimat::ttria(std::int32_t order) {
  switch (order) {
    case 1: return ttria1;
    case 2: return ttria2;
    case 3: return ttria3;
    case 4: return ttria4;
    default: fc::index_fault(order, 4);
  }
}

fc::RealArray Unimat::qtria(std::int32_t order) {
  switch (order) {
    case 1: return qtria1;
    case 2: return qtria2;
    case 3: return qtria3;
    case 4: return qtria4;
    default: fc::index_fault(order, 4);
  }
}

namespace {

// The element lines of MESHIN and the numbers of its reports, which hiordtri shares; the node list's start
// mark is each program's own (xystart).
constexpr const fc::ProgramFacts& facts = fc::facts_of(fc::Program::hiorder);
static_assert(facts.lists.element_line == fc::facts_of(fc::Program::hiordtri).lists.element_line &&
              facts.reports.input_ended == fc::facts_of(fc::Program::hiordtri).reports.input_ended &&
              facts.reports.too_many_element_nodes == fc::facts_of(fc::Program::hiordtri).reports.too_many_element_nodes);

// The largest universal matrix file read: the file of order 4 is about 4 KiB.  A file, or anything else
// that reads as a regular file, that goes on beyond this is no universal matrix file, and reading stops.
constexpr std::size_t largest_data_file = 1 << 20;

// What a path is, followed through symbolic links, when it is not a regular file.
const char* kind_of(fc::platform::FileKind kind) {
  using fc::platform::FileKind;
  switch (kind) {
    case FileKind::directory: return "a directory";
    case FileKind::fifo: return "a FIFO";
    case FileKind::character_device: return "a character device";
    case FileKind::block_device: return "a block device";
    case FileKind::socket: return "a socket";
    default: return "a file of another kind";
  }
}

[[noreturn]] void data_fault(const std::string& what) { fc::fail(fc::Fatal(fc::FatalKind::data, "data file " + what)); }

// A universal matrix file, opened for reading only and only when it is a regular file, so that neither a
// FIFO nor a device is ever opened; a missing file is never created.  A read that fails ends the text
// there; failed() then tells it from the end of the file.
class DataFile : public fc::ByteSource {
 public:
  // Opens path, shown as `shown` in diagnostics; missing() when there is nothing at path.  Anything else
  // at path that cannot be read as a universal matrix file ends the run.
  DataFile(const std::string& path, const std::string& shown) {
    using fc::platform::FileKind;
    const fc::platform::FileStatus status = fc::platform::status_of(path);
    if (status.kind == FileKind::dangling_link) data_fault(shown + " is a symbolic link to a file that does not exist");
    if (status.error != 0) unreadable(shown, status.error);
    if (status.kind == FileKind::missing) return;
    refuse_unless_regular(status, shown);
    const fc::platform::OpenedFile opened = fc::platform::open_regular_file(path);
    if (opened.error != 0) unreadable(shown, opened.error);
    refuse_unless_regular(opened.status, shown);
    fd_ = opened.fd;
    if (opened.status.size > largest_data_file) too_large(shown);
  }
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;
  ~DataFile() override {
    if (fd_ >= 0) fc::platform::close_file(fd_);
  }
  bool missing() const { return fd_ < 0; }
  bool failed() const { return failed_; }
  bool too_long() const { return too_long_; }

  std::size_t read(char* buf, std::size_t n) override {
    if (fd_ < 0 || failed_ || too_long_) return 0;
    if (total_ >= largest_data_file) {
      // One byte more tells a file of exactly the largest size from a longer one.
      char extra = 0;
      if (fc::platform::read_some(fd_, &extra, 1).bytes > 0) too_long_ = true;
      return 0;
    }
    const fc::platform::Transfer got = fc::platform::read_some(fd_, buf, std::min(n, largest_data_file - total_));
    if (got.error != 0) {
      failed_ = true;
      return 0;
    }
    total_ += got.bytes;
    return got.bytes;
  }

  [[noreturn]] static void too_large(const std::string& shown) {
    data_fault(shown + " is larger than a universal matrix file can be (" + std::to_string(largest_data_file) +
               " bytes)");
  }

 private:
  [[noreturn]] static void unreadable(const std::string& shown, int error) {
    data_fault(shown + " cannot be opened for reading: " + fc::platform::error_text(error));
  }
  static void refuse_unless_regular(const fc::platform::FileStatus& status, const std::string& shown) {
    if (status.kind != fc::platform::FileKind::regular) {
      data_fault(shown + " is " + kind_of(status.kind) + ", not a regular file");
    }
  }

  int fd_ = -1;
  std::size_t total_ = 0;
  bool failed_ = false;
  bool too_long_ = false;
};

// The text of a file ended before the record needed: a short file, or one that could not be read on.
[[noreturn]] void ended(const std::string& name, const DataFile& file, const fc::FreeReader& reader,
                        const std::string& needed) {
  if (file.failed()) data_fault(name + " cannot be read");
  if (file.too_long()) DataFile::too_large(name);
  const int line = reader.line_number();
  data_fault(name + " ended" + (line > 0 ? " after line " + std::to_string(line) : std::string(" at once")) +
             " where " + needed + " was needed");
}

struct UnimatFile {
  const char* name;
  bool stiffness;  // qtria, else ttria
  std::int32_t order;
};

constexpr UnimatFile unimat_files[] = {
    {"QTRIA1.DAT", true, 1}, {"TTRIA1.DAT", false, 1}, {"QTRIA2.DAT", true, 2}, {"TTRIA2.DAT", false, 2},
    {"QTRIA3.DAT", true, 3}, {"TTRIA3.DAT", false, 3}, {"QTRIA4.DAT", true, 4}, {"TTRIA4.DAT", false, 4},
};

// The entries of the packed symmetric matrix of a triangle of `nodes` nodes.
constexpr std::int32_t packed_entries(std::int32_t nodes) { return nodes * (nodes + 1) / 2; }

// Reads one file into its matrix.  Its header record (an unused integer and the number m of entry
// records) must count at least an entry record for every entry of the matrix, and the m entry records
// (i, j, an unused integer, the value) must set every one: an entry left unset would give the elements of
// the file's order wrong matrices.
void read_unimat_file(const UnimatFile& f, DataFile& file, const std::string& name, fc::RealArray matrix) {
  fc::FreeReader reader(file, name);
  const std::int32_t n = triangle_nodes(f.order);
  const std::int32_t entries = packed_entries(n);
  std::array<bool, packed_entries(triangle_nodes(4))> set{};
  {
    // Text that cannot be read as the numbers of a record is a malformed file, not bad problem input.
    const fc::RenamingPlace malformed([](const fc::Fatal& fault) {
      return fault.kind() == fc::FatalKind::input
                 ? fc::Fatal(fc::FatalKind::data, "data file " + std::string(fault.what()))
                 : fault;
    });
    std::int32_t unused = 0, m = 0;
    {
      fc::ReadStatement st(reader);
      if (!(st.item(unused) && st.item(m))) ended(name, file, reader, "the header record");
    }
    if (m < entries) {
      data_fault(name + " line " + std::to_string(reader.line_number()) + ": the header counts " +
                 std::to_string(m) + " entry records, fewer than the " + std::to_string(entries) +
                 " entries of the matrix of order " + std::to_string(f.order));
    }
    std::int32_t i = 0, j = 0, d = 0;
    double v = 0.0;
    for (std::int32_t r = 0; r < m; ++r) {
      {
        fc::ReadStatement st(reader);
        if (!(st.item(i) && st.item(j) && st.item(d) && st.item(v))) {
          ended(name, file, reader, "entry record " + std::to_string(r + 1) + " of " + std::to_string(m));
        }
      }
      // The place of a fault, formed only for its report.
      auto record = [&] { return name + " line " + std::to_string(reader.line_number()) + ": "; };
      if (i < 1 || i > n || j < 1 || j > n) {
        data_fault(record() + "entry (" + std::to_string(i) + ", " + std::to_string(j) + ") outside the " +
                   std::to_string(n) + " by " + std::to_string(n) + " matrix");
      }
      std::int32_t k = 0;
      fc::SYMLOC(k, i, j);
      {
        const fc::RenamingPlace beyond([&](const fc::Fatal& fault) {
          return fault.kind() == fc::FatalKind::arithmetic
                     ? fc::Fatal(fc::FatalKind::data,
                                 "data file " + record() + "value beyond the single-precision range")
                     : fault;
        });
        matrix(k) = Real::nearest(v);
      }
      set[static_cast<std::size_t>(k - 1)] = true;
    }
  }
  for (std::int32_t i = 1; i <= n; ++i) {
    for (std::int32_t j = 1; j <= i; ++j) {
      std::int32_t k = 0;
      fc::SYMLOC(k, i, j);
      if (!set[static_cast<std::size_t>(k - 1)]) {
        data_fault(name + " sets no value for entry (" + std::to_string(i) + ", " + std::to_string(j) +
                   ") of the matrix of order " + std::to_string(f.order));
      }
    }
  }
}

}  // namespace

// Each file is read from the current directory or, where it is not there, from the data folder; a file
// in neither, or one that is not a regular universal matrix file of its order, ends the run before any
// problem input is read.
void Common::RDUNIV() {
  for (const UnimatFile& f : unimat_files) {
    const std::string name = f.name;
    fc::RealArray matrix = f.stiffness ? unimat.qtria(f.order) : unimat.ttria(f.order);
    DataFile here(name, name);
    if (!here.missing()) {
      read_unimat_file(f, here, name, matrix);
      continue;
    }
    const std::string installed = data_dir + "/" + name;
    DataFile there(installed, installed);
    if (there.missing()) data_fault(name + " is in neither the current directory nor " + data_dir);
    read_unimat_file(f, there, installed, matrix);
  }
}

namespace {

// rotnod(rotbeg(order) + i) is the new number of node i of a triangle of that order once its second vertex
// becomes the first: the node with triangle coordinates (a, b, c) takes the number of (b, c, a).
constexpr std::array<std::int32_t, 6> rotbeg = {0, 3, 9, 19, 34, 55};
constexpr std::array<std::int32_t, 83> rotnod = {
    3,  1,  2,                                                                    // order 1
    6,  3,  5,  1,  2,  4,                                                        // order 2
    10, 6,  9,  3,  5,  8,  1,  2,  4,  7,                                        // order 3
    15, 10, 14, 6,  9,  13, 3,  5,  8,  12, 1,  2,  4,  7,  11,                   // order 4
    21, 15, 20, 10, 14, 19, 6,  9,  13, 18, 3,  5,  8,  12, 17, 1,  2,  4,  7,  11, 16,  // order 5
    28, 21, 27, 15, 20, 26, 10, 14, 19, 25, 6, 9, 13, 18, 24, 3, 5, 8, 12, 17, 23, 1, 2, 4, 7, 11, 16, 22,  // 6
};

}  // namespace

void ROTATE(std::int32_t& newnod, std::int32_t oldnod, std::int32_t order, std::int32_t nrot) {
  // The remainder takes the sign of nrot: no rotation at all for a negative count.
  const std::int32_t m = nrot % 3;
  newnod = oldnod;
  const std::int32_t begin = rotbeg.at(static_cast<std::size_t>(order - 1));
  for (std::int32_t r = 1; r <= m; ++r) {
    if (newnod < 1 || newnod > triangle_nodes(order)) fc::index_fault(newnod, triangle_nodes(order));
    newnod = rotnod.at(static_cast<std::size_t>(begin + newnod - 1));
  }
}

// Three lists, each ended by an entry that repeats the previous entry's key; the last may also end with the
// input, which inside the first two ends the run.  Every entry read keeps the values of the one before for
// the items it does not fill.
void Common::MESHIN() {
  const fc::MeshInput in{con, facts.reports};
  fc::read_nodes(in, {node_heading, node_line, xystart}, {mesh.nnodes, mesh.x, mesh.y});
  fc::read_elements(in, {element_heading, element_line, facts.lists.element_line},
                    {mesh.nelems, mesh.elnode, mesh.source, mesh.nodcnt}, mesh.nnodes);
  fc::read_potentials(in, {fixed_heading, fixed_line}, {mesh.nnodes, mesh.fixed, mesh.pot, MXNODE});
}

// The source matrix is the order's universal source matrix times the area; the stiffness matrix is the
// order's universal stiffness matrix for the first vertex, renumbered for each vertex in turn and weighted
// by the cotangent of the angle there.  Only the three vertices count.
std::string Common::element_place(std::int32_t ie) const {
  std::vector<std::int32_t> nodes;
  for (std::int32_t i = 1; i <= std::min(mesh.nodcnt(ie), MXELND); ++i) nodes.push_back(mesh.elnode(i, ie));
  return fc::element_place(ie, nodes);
}

bool Common::TRIELM(std::int32_t ie) {
  const fc::RoutinePlace place("TRIELM", [this, ie](fc::Cause cause) {
    return fc::Where{element_place(ie), cause == fc::Cause::division_by_zero ? "the element has zero area" : ""};
  });
  const std::int32_t n = mesh.nodcnt(ie);
  const std::int32_t order = triangle_order(n);
  if (order == 0) {
    fc::ERRMSG(con, "TRIELM", fc::no_triangle_report(ie));
    return false;
  }
  const auto& x = mesh.x;
  const auto& y = mesh.y;
  const auto [v1, v2, v3] = fc::triangle_vertices(order);
  const std::int32_t k1 = mesh.elnode(v1, ie);
  const std::int32_t k2 = mesh.elnode(v2, ie);
  const std::int32_t k3 = mesh.elnode(v3, ie);
  const Real area = fc::area_in_one_statement({x(k1), y(k1)}, {x(k2), y(k2)}, {x(k3), y(k3)});
  // A degenerate triangle is reported; the cotangents then divide by zero, which ends the run.
  if (!(area > 0.0_r)) fc::ERRMSG(con, "TRIELM", fc::degenerate_triangle_report(ie));
  const Real c1 = ((x(k2) - x(k1)) * (x(k3) - x(k1)) + (y(k2) - y(k1)) * (y(k3) - y(k1))) / (area * 2.0_r);
  const Real c2 = ((x(k3) - x(k2)) * (x(k1) - x(k2)) + (y(k3) - y(k2)) * (y(k1) - y(k2))) / (area * 2.0_r);
  const Real c3 = ((x(k1) - x(k3)) * (x(k2) - x(k3)) + (y(k1) - y(k3)) * (y(k2) - y(k3))) / (area * 2.0_r);
  const fc::RealArray t = unimat.ttria(order);
  const fc::RealArray q = unimat.qtria(order);
  for (std::int32_t i = 1; i <= n; ++i) {
    for (std::int32_t j = 1; j <= i; ++j) {
      std::int32_t k = 0, i1 = 0, j1 = 0, kr1 = 0, i2 = 0, j2 = 0, kr2 = 0;
      fc::SYMLOC(k, i, j);
      elwork.srcmat(i, j) = t(k) * area;
      ROTATE(i1, i, order, 1);
      ROTATE(j1, j, order, 1);
      fc::SYMLOC(kr1, i1, j1);
      ROTATE(i2, i, order, 2);
      ROTATE(j2, j, order, 2);
      fc::SYMLOC(kr2, i2, j2);
      elwork.stiff(i, j) = (q(k) * c1 + q(kr1) * c2) + q(kr2) * c3;
      elwork.srcmat(j, i) = elwork.srcmat(i, j);
      elwork.stiff(j, i) = elwork.stiff(i, j);
    }
  }
  return true;
}

// A prescribed node's row becomes an identity row holding its value; prescribed potentials in the other
// rows move to the right-hand side, so that the matrix stays symmetric.
void Common::ADDELM(std::int32_t ie) {
  const fc::RoutinePlace place("ADDELM", [this, ie](fc::Cause) { return fc::Where{element_place(ie), {}}; });
  const std::int32_t n = mesh.nodcnt(ie);
  const Real s = mesh.source(ie);
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::int32_t r = mesh.elnode(i, ie);
    if (mesh.fixed(r)) {
      gsys.smat(r, r) = 1.0_r;
      gsys.rhs(r) = mesh.pot(r);
      continue;
    }
    for (std::int32_t j = 1; j <= n; ++j) {
      const std::int32_t c = mesh.elnode(j, ie);
      if (mesh.fixed(c)) {
        gsys.rhs(r) = (gsys.rhs(r) + elwork.srcmat(i, j) * s) - elwork.stiff(i, j) * mesh.pot(c);
      } else {
        gsys.smat(r, c) = gsys.smat(r, c) + elwork.stiff(i, j);
        gsys.rhs(r) = gsys.rhs(r) + elwork.srcmat(i, j) * s;
      }
    }
  }
}

void Common::SOLOUT() {
  con.write_list(solution_table, [&](fc::Statement& st) {
    for (std::int32_t i = 1; i <= mesh.nnodes; ++i) st << i << mesh.x(i) << mesh.y(i) << mesh.pot(i);
  });
}

}  // namespace hiorder

// What the confined Gmsh process sends to fieldmesh through a pipe: a sequence of records, each a kind
// byte, a 32-bit length and that many bytes.  fieldmesh trusts none of it: a record cut short ends the
// sequence, and the mesh is read with every count checked against the bytes that hold it and against
// the most that fieldmesh takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gmsh_mesh.h"

namespace fieldmesh {

constexpr std::size_t record_header = 5;

constexpr char stage_record = 'S';    // the stage of Gmsh's work now begun: "loading", "meshing", ...
constexpr char options_record = 'O';  // the Gmsh options in force, as text
constexpr char log_record = 'L';      // one of Gmsh's messages
constexpr char refusal_record = 'R';  // what the filter refused, as text
constexpr char memory_record = 'M';   // an allocation failed at the memory limit
constexpr char exit_record = 'X';     // Gmsh ended the process itself
constexpr char error_record = 'E';    // the refusal of the geometry or mesh, as text
constexpr char beyond_record = 'B';   // a mesh far beyond the capacity: its counts instead of itself
constexpr char mesh_record = 'G';     // the mesh

// Writes the header of a record of `length` bytes at the start of the buffer, which holds the payload
// after it; safe in a signal handler.
void frame_record(char* buffer, char kind, std::size_t length);

std::string record(char kind, std::string_view payload);

struct Record {
  char kind;
  std::string_view payload;
};

// The whole records at the start of the bytes; `cut` tells whether bytes are left over.
std::vector<Record> records_of(std::string_view bytes, bool& cut);

// The mesh as a record's payload, and back.  A mesh read back has at most `most` nodes and elements,
// every element of a type that it describes with that type's count of nodes, types whose reference
// coordinates are those of the elements fieldmesh takes, and every coordinate finite in single
// precision; anything else is a MeshError.
struct MeshBound {
  std::size_t nodes = 0;
  std::size_t elements = 0;
};
std::string mesh_bytes(const Mesh& mesh);
Mesh mesh_of_bytes(std::string_view bytes, const MeshBound& most);

// The counts of a mesh that is not sent, and the size of its elements; estimated or counted.
struct Beyond {
  std::uint64_t nodes = 0, elements = 0;
  double size = 0, area = 0;
  bool estimated = false;
};
std::string beyond_bytes(const Beyond& b);
Beyond beyond_of_bytes(std::string_view bytes);

}  // namespace fieldmesh

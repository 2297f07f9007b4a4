// The structure of a Gmsh mesh file, checked by fieldmesh itself before Gmsh's reader sees it.  That
// reader reserves room from the counts that a file declares and stores by the tags it finds without
// holding one against the other, so a corrupt file can crash it or, where the heap happens to allow,
// be taken as a good mesh.  The check knows the layouts that Gmsh writes: version 4.1 in text and in
// binary, and version 2.2 in text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fieldmesh {

// The nodes and the dimension of an element of a Gmsh type.
struct ElementShape {
  int nodes = 0;
  int dim = 0;
};

// The shape of the Gmsh element type; none for a type that Gmsh does not know, or whose elements have
// no fixed number of nodes (polygons, polyhedra).
std::optional<ElementShape> element_shape(int type);

// Why the mesh file's bytes are no sound mesh file, as "NAME line N: ..." (or "byte N" within binary
// data), naming the section and the offending text; nothing when they are sound, or when the check
// cannot place them (another version, or no $MeshFormat first), which Gmsh then reads as it will.
// Throws nothing.
std::optional<std::string> check_mesh_text(std::string_view bytes, const std::string& name);

// The check of the file at the path, read by fieldmesh itself.  A file that is no regular file (a FIFO,
// a device) or of more than 16 MiB is not read, and left to Gmsh.  Throws nothing.
std::optional<std::string> check_mesh_file(const std::string& path);

}  // namespace fieldmesh

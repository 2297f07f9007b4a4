// The mesh as Gmsh gives it: a geometry meshed in two dimensions, or a mesh file read, through the Gmsh
// C++ API.  This module alone talks to Gmsh, and only in a confined process of its own (confine.h), which
// sends the mesh back through a pipe (mesh_pipe.h); what it returns is plain data.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "confine.h"

namespace fieldmesh {

// A kind of element as Gmsh defines it: `local` holds the reference coordinates of its nodes, in Gmsh's
// node order, `dim` numbers per node.
struct ElementType {
  std::string name;
  int dim = 0;
  int order = 0;
  int nodes = 0;
  int corners = 0;  // the first-order nodes: 3 for a triangle, 4 for a quadrilateral
  std::vector<double> local;
};

// A two-dimensional element: its Gmsh type, its node tags in Gmsh's order, and the surface it lies on.
struct Element {
  int type = 0;
  std::vector<std::size_t> nodes;
  int surface = 0;
};

struct PhysicalGroup {
  int dim = 0;
  int tag = 0;
  std::string name;                 // empty when the group has none
  std::set<int> entities;           // the points, curves or surfaces of the group
  std::set<std::size_t> nodes;      // the nodes of its elements, high-order nodes included
};

struct Mesh {
  std::map<std::size_t, std::array<double, 3>> nodes;  // every node by tag
  std::map<int, ElementType> types;                     // every type of the elements
  std::vector<Element> elements;                        // the two-dimensional elements
  std::vector<PhysicalGroup> groups;
};

// The program's capacity, for refusing at once a mesh far beyond it.
struct MeshCapacity {
  std::string program;
  std::size_t nodes = 0;
  std::size_t elements = 0;
};

// What to ask of Gmsh.  For a geometry: mesh it in two dimensions with elements of the given order
// (first when none), quadrilaterals of eight nodes where it can recombine, of about the given size; for a
// mesh file: raise or lower its order when an order or quadrilaterals are asked for.  `settings` are
// further Gmsh options, set last.
struct MeshRequest {
  std::string input;
  std::optional<int> order;
  bool quad = false;
  std::optional<double> size;
  std::vector<std::pair<std::string, std::string>> settings;
  Limits limits;
  MeshCapacity capacity;
};

// A geometry or mesh that Gmsh cannot read or mesh, or that is no two-dimensional mesh.
struct MeshError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A mesh of more nodes or elements than the program holds.
struct CapacityError : MeshError {
  CapacityError(const std::string& what, std::size_t nodes, std::size_t elements, double size)
      : MeshError(what), nodes(nodes), elements(elements), size(size) {}
  std::size_t nodes, elements;
  double size;  // about the size of the elements
};

// The file's extension in lower case: ".geo" for a geometry, ".msh" for a mesh.
std::string extension_of(const std::string& path);

// The mesh of the request, made by Gmsh in a confined process; Gmsh's messages are appended to `log`.
// Throws MeshError, for a crash, a limit or a refused system call too, and CapacityError for a mesh,
// estimated before meshing or counted after, of more than ten times the capacity.
Mesh load_mesh(const MeshRequest& request, std::vector<std::string>& log);

}  // namespace fieldmesh

#include "gmsh_mesh.h"

#include <gmsh.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>

// Gmsh 4.8 leaks some of the elements that it reads from a version 4 mesh file and then replaces (as
// when the order changes): LeakSanitizer, in a sanitizer build, is told to pass over leaks from inside
// the Gmsh library, and only those.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() { return "leak:libgmsh.so\n"; }
#endif

namespace fieldmesh {

namespace {

// One use of the Gmsh library, from initialisation to finalisation, with its messages collected instead
// of printed.
class Session {
 public:
  explicit Session(std::vector<std::string>& log) : log_(log) {
    gmsh::initialize(0, nullptr, false);
    logged_only();
    gmsh::logger::start();
  }
  ~Session() {
    collect_log();
    gmsh::logger::stop();
    gmsh::finalize();
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Gmsh's messages into its log only, never onto standard output, which holds the problem alone.  Its
  // default in a program that uses its library is to throw at an error, which ends the program when the
  // error comes from inside its parallel meshing: errors are logged too, and taken from the log after
  // each step.
  static void logged_only() {
    gmsh::option::setNumber("General.Terminal", 0);
    gmsh::option::setNumber("General.AbortOnError", 0);
  }

  // Runs one step of Gmsh's work; a step that throws, or that logs an error, ends in MeshError.
  template <typename Step>
  void run(const std::string& what, Step step) {
    std::string failure;
    try {
      step();
    } catch (...) {
      gmsh::logger::getLastError(failure);
      if (failure.empty()) failure = "Gmsh gives no reason";
    }
    if (failure.empty()) failure = logged_error();
    if (!failure.empty()) throw MeshError(what + ": " + failure);
  }

 private:
  // The first error among the messages of the step just run, all of which move to the log.
  std::string logged_error() {
    const std::size_t first = log_.size();
    collect_log();
    for (std::size_t i = first; i < log_.size(); ++i) {
      if (log_[i].starts_with("Error: ")) return log_[i].substr(7);
    }
    return "";
  }
  void collect_log() {
    std::vector<std::string> messages;
    gmsh::logger::get(messages);
    log_.insert(log_.end(), messages.begin(), messages.end());
    // Gmsh's get() leaves the messages in place: start again from an empty log.
    gmsh::logger::stop();
    gmsh::logger::start();
  }

  std::vector<std::string>& log_;
};

// A Gmsh option from the command line: a number when the value reads as one, otherwise a string.
void set_option(const std::string& name, const std::string& value) {
  double number = 0;
  const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (ec == std::errc{} && ptr == value.data() + value.size()) {
    gmsh::option::setNumber(name, number);
  } else {
    gmsh::option::setString(name, value);
  }
}

ElementType type_of(int type) {
  ElementType t;
  gmsh::model::mesh::getElementProperties(type, t.name, t.dim, t.order, t.nodes, t.local, t.corners);
  return t;
}

}  // namespace

std::string extension_of(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char ch) { return std::tolower(ch); });
  return ext;
}

Mesh load_mesh(const MeshRequest& request, std::vector<std::string>& log) {
  const std::string ext = extension_of(request.input);
  if (ext != ".geo" && ext != ".msh") {
    throw MeshError(request.input + " is neither a Gmsh geometry (.geo) nor a Gmsh mesh (.msh)");
  }
  const bool geometry = ext == ".geo";
  // Gmsh itself passes over a file that it cannot open.
  errno = 0;
  if (std::filesystem::is_directory(request.input) || !std::ifstream(request.input)) {
    throw MeshError("cannot read " + request.input + ": " +
                    (errno ? std::strerror(errno) : "it is a folder"));
  }

  Session gmsh_session(log);
  gmsh_session.run("Gmsh cannot read " + request.input, [&] { gmsh::open(request.input); });

  std::vector<std::pair<int, int>> volumes;
  gmsh::model::getEntities(volumes, 3);
  if (!volumes.empty()) {
    throw MeshError(request.input + " holds volumes: fieldmesh makes problems of two-dimensional meshes only");
  }

  // The command line's options after those of the file, so that they win.
  gmsh_session.run("Gmsh refuses an option", [&] {
    if (geometry) {
      gmsh::option::setNumber("Mesh.ElementOrder", request.quad ? 2 : request.order.value_or(1));
      gmsh::option::setNumber("Mesh.RecombineAll", request.quad ? 1 : 0);
    }
    if (request.quad) gmsh::option::setNumber("Mesh.SecondOrderIncomplete", 1);
    if (request.size) {
      // Both bounds: Gmsh keeps the points' own sizes when only the largest is set.
      gmsh::option::setNumber("Mesh.MeshSizeMin", *request.size);
      gmsh::option::setNumber("Mesh.MeshSizeMax", *request.size);
    }
    for (const auto& [name, value] : request.settings) set_option(name, value);
    Session::logged_only();
  });

  if (geometry) {
    // A mesh that the script made as it ran gives way to the one asked for.
    gmsh_session.run("Gmsh cannot mesh " + request.input, [] {
      gmsh::model::mesh::clear();
      gmsh::model::mesh::generate(2);
    });
  } else if (request.order || request.quad) {
    gmsh_session.run("Gmsh cannot change the order of " + request.input,
                     [&] { gmsh::model::mesh::setOrder(request.quad ? 2 : *request.order); });
  }

  Mesh mesh;
  {
    std::vector<int> types;
    std::vector<std::vector<std::size_t>> tags, nodes;
    gmsh::model::mesh::getElements(types, tags, nodes, 3);
    if (!types.empty()) {
      throw MeshError(request.input + " is a three-dimensional mesh: fieldmesh takes two-dimensional ones only");
    }
  }
  {
    std::vector<std::size_t> tags;
    std::vector<double> coord, param;
    gmsh::model::mesh::getNodes(tags, coord, param);
    for (std::size_t i = 0; i < tags.size(); ++i) {
      mesh.nodes[tags[i]] = {coord[3 * i], coord[3 * i + 1], coord[3 * i + 2]};
    }
  }
  std::vector<std::pair<int, int>> surfaces;
  gmsh::model::getEntities(surfaces, 2);
  for (const auto& [dim, surface] : surfaces) {
    std::vector<int> types;
    std::vector<std::vector<std::size_t>> tags, nodes;
    gmsh::model::mesh::getElements(types, tags, nodes, dim, surface);
    for (std::size_t k = 0; k < types.size(); ++k) {
      const ElementType& t = mesh.types.try_emplace(types[k], type_of(types[k])).first->second;
      for (std::size_t e = 0; e < tags[k].size(); ++e) {
        const auto first = nodes[k].begin() + static_cast<std::ptrdiff_t>(e * t.nodes);
        mesh.elements.push_back({types[k], std::vector<std::size_t>(first, first + t.nodes), surface});
      }
    }
  }
  if (mesh.elements.empty()) {
    throw MeshError((geometry ? "Gmsh makes no surface mesh of " : "there is no surface mesh in ") + request.input);
  }

  std::vector<std::pair<int, int>> groups;
  gmsh::model::getPhysicalGroups(groups);
  for (const auto& [dim, tag] : groups) {
    PhysicalGroup g{dim, tag, "", {}, {}};
    gmsh::model::getPhysicalName(dim, tag, g.name);
    std::vector<int> entities;
    gmsh::model::getEntitiesForPhysicalGroup(dim, tag, entities);
    g.entities.insert(entities.begin(), entities.end());
    if (dim < 2) {
      for (int entity : entities) {
        std::vector<int> types;
        std::vector<std::vector<std::size_t>> tags, nodes;
        gmsh::model::mesh::getElements(types, tags, nodes, dim, entity);
        for (const auto& n : nodes) g.nodes.insert(n.begin(), n.end());
      }
    }
    mesh.groups.push_back(std::move(g));
  }
  return mesh;
}

}  // namespace fieldmesh

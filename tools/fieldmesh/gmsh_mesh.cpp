#include "gmsh_mesh.h"

#include <fcntl.h>
#include <gmsh.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <set>
#include <sstream>

#include <fast_float/fast_float.h>

#include "mesh_file_check.h"
#include "mesh_pipe.h"

// Gmsh 4.8 leaks some of the elements that it reads from a version 4 mesh file and then replaces (as
// when the order changes): LeakSanitizer, in a sanitizer build, is told to pass over leaks from inside
// the Gmsh library, and only those.  An allocation beyond the confined process's memory limit fails as it
// does in an ordinary build, with std::bad_alloc, instead of ending the process.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
extern "C" const char* __lsan_default_suppressions() { return "leak:libgmsh.so\n"; }
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif

namespace fieldmesh {

namespace {

// A mesh estimated or counted beyond this many times the capacity is refused without being sent.
constexpr double far_beyond = 10;

// The most bytes that fieldmesh reads from the confined process, and the most of Gmsh's messages.
constexpr std::size_t most_bytes = 64u << 20;
constexpr std::size_t most_messages = 100000;

// --- The confined process -------------------------------------------------------------------------

// The confined process's end of the pipe.  A write that fails ends the process: fieldmesh is gone.
class Pipe {
 public:
  explicit Pipe(int fd) : fd_(fd) {}
  void send(char kind, std::string_view payload) const {
    const std::string r = record(kind, payload);
    for (std::size_t done = 0; done < r.size();) {
      const ssize_t n = write(fd_, r.data() + done, r.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) _exit(2);
      done += static_cast<std::size_t>(n);
    }
  }

 private:
  int fd_;
};

// The descriptor of the pipe in the confined process, for the handlers of a failed allocation.
int pipe_fd = -1;

void report_no_memory() {
  char r[record_header];
  frame_record(r, memory_record, 0);
  const ssize_t n = write(pipe_fd, r, sizeof r);
  static_cast<void>(n);
}

// At the first failed allocation the memory limit is reported, then the allocation throws as usual.
void on_no_memory() {
  report_no_memory();
  std::set_new_handler(nullptr);
  throw std::bad_alloc();
}

// An exception that nothing catches (std::bad_alloc in one of Gmsh's threads) ends the process; the
// memory limit is reported first when that is the cause.
[[noreturn]] void on_terminate() {
  if (const std::exception_ptr e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::bad_alloc&) {
      report_no_memory();
    } catch (...) {
    }
  }
  std::abort();
}

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer ends the process at a failed operator new instead of throwing: its report says so.
void on_sanitizer_report(const char* report) {
  if (std::strstr(report, "out of memory") || std::strstr(report, "allocation-size-too-big")) report_no_memory();
}
#endif

// Gmsh ending the process itself (a geometry's Exit) is reported, and the process ends there, without
// running the destructors and the checks of a program's end in a copy of fieldmesh that Gmsh has left
// in any state.
void on_exit() {
  char r[record_header];
  frame_record(r, exit_record, 0);
  const ssize_t n = write(pipe_fd, r, sizeof r);
  static_cast<void>(n);
  _exit(0);
}

// One use of the Gmsh library in the confined process, with its messages collected and sent instead of
// printed.  It is never finalised: the process ends with its work.
class Session {
 public:
  explicit Session(const Pipe& pipe) : pipe_(pipe) {
    gmsh::initialize(0, nullptr, false);
    logged_only();
    gmsh::logger::start();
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

  // Runs one step of Gmsh's work; a step that throws, or that logs an error, ends in MeshError.  A failed
  // allocation goes on as std::bad_alloc.
  template <typename Step>
  void run(const std::string& what, Step step) {
    std::string failure;
    try {
      step();
    } catch (const std::bad_alloc&) {
      throw;
    } catch (...) {
      gmsh::logger::getLastError(failure);
      if (failure.empty()) failure = "Gmsh gives no reason";
    }
    const std::string logged = send_log();
    if (failure.empty()) failure = logged;
    if (!failure.empty()) throw MeshError(what + ": " + failure);
  }

  // Sends the messages of the step just run; returns the first error among them.
  std::string send_log() {
    std::vector<std::string> messages;
    gmsh::logger::get(messages);
    // Gmsh's get() leaves the messages in place: start again from an empty log.
    gmsh::logger::stop();
    gmsh::logger::start();
    std::string error;
    for (const std::string& m : messages) {
      pipe_.send(log_record, m);
      if (error.empty() && m.starts_with("Error: ")) error = m.substr(7);
    }
    return error;
  }

 private:
  const Pipe& pipe_;
};

// A Gmsh option from the command line: a number when the value reads as a finite one, otherwise a string.
void set_option(const std::string& name, const std::string& value) {
  double number = 0;
  const auto [ptr, ec] = fast_float::from_chars(value.data(), value.data() + value.size(), number);
  if (ec == std::errc{} && ptr == value.data() + value.size() && std::isfinite(number)) {
    gmsh::option::setNumber(name, number);
  } else {
    gmsh::option::setString(name, value);
  }
}

double number_option(const std::string& name) {
  double v = 0;
  gmsh::option::getNumber(name, v);
  return v;
}

// The Gmsh options that shape the mesh, as in force now, and those of the command line.
std::string options_in_force(const MeshRequest& request) {
  std::ostringstream text;
  const char* const shaping[] = {"Mesh.Algorithm", "Mesh.ElementOrder", "Mesh.RecombineAll",
                                 "Mesh.RecombinationAlgorithm", "Mesh.SecondOrderIncomplete", "Mesh.MeshSizeMin",
                                 "Mesh.MeshSizeMax", "Mesh.MeshSizeFactor", "Mesh.CrossFieldClosestPoint",
                                 "General.NumThreads"};
  for (const char* name : shaping) text << (name == shaping[0] ? "" : ", ") << name << "=" << number_option(name);
  for (const auto& [name, value] : request.settings) text << ", " << name << "=" << value;
  return text.str();
}

ElementType type_of(int type) {
  ElementType t;
  gmsh::model::mesh::getElementProperties(type, t.name, t.dim, t.order, t.nodes, t.local, t.corners);
  return t;
}

// The area of the surfaces' elements now meshed, from their corners in the plane.
double meshed_area() {
  std::vector<std::size_t> tags;
  std::vector<double> coord, param;
  gmsh::model::mesh::getNodes(tags, coord, param);
  std::map<std::size_t, std::size_t> at;
  for (std::size_t i = 0; i < tags.size(); ++i) at[tags[i]] = i;
  std::vector<int> types;
  std::vector<std::vector<std::size_t>> elements, nodes;
  gmsh::model::mesh::getElements(types, elements, nodes, 2);
  double area = 0;
  for (std::size_t k = 0; k < types.size(); ++k) {
    const ElementType t = type_of(types[k]);
    for (std::size_t e = 0; e < elements[k].size(); ++e) {
      double twice = 0;
      for (int c = 0; c < t.corners; ++c) {
        const std::size_t p = at[nodes[k][e * static_cast<std::size_t>(t.nodes) + static_cast<std::size_t>(c)]];
        const std::size_t q =
            at[nodes[k][e * static_cast<std::size_t>(t.nodes) + static_cast<std::size_t>((c + 1) % t.corners)]];
        twice += coord[3 * p] * coord[3 * q + 1] - coord[3 * q] * coord[3 * p + 1];
      }
      area += std::fabs(twice) / 2;
    }
  }
  return area;
}

// The counts of a mesh of the area at the size: equilateral triangles of side h, or squares when Gmsh
// recombines; a triangle of order p brings about p * p / 2 nodes, an eight-node quadrilateral three.
Beyond estimate_of(double area, double h, int order, bool recombined) {
  Beyond b;
  const double elements = recombined ? area / (h * h) : area / (std::sqrt(3.0) / 4 * h * h);
  const double nodes = recombined ? 3 * elements : elements * order * order / 2;
  b.elements = static_cast<std::uint64_t>(std::min(elements, 1e18));
  b.nodes = static_cast<std::uint64_t>(std::min(nodes, 1e18));
  b.size = h;
  b.area = area;
  b.estimated = true;
  return b;
}

double excess_of(const MeshCapacity& cap, double nodes, double elements) {
  return std::max(nodes / static_cast<double>(cap.nodes), elements / static_cast<double>(cap.elements));
}

struct BeyondCapacity {
  Beyond counts;
};

// The number of elements of the surfaces now meshed.
std::size_t meshed_elements() {
  std::vector<int> types;
  std::vector<std::vector<std::size_t>> elements, nodes;
  gmsh::model::mesh::getElements(types, elements, nodes, 2);
  std::size_t count = 0;
  for (const auto& of_type : elements) count += of_type.size();
  return count;
}

// The sum of the areas of the surfaces' bounding boxes, which no mesh of them exceeds.
double bounding_area() {
  std::vector<std::pair<int, int>> surfaces;
  gmsh::model::getEntities(surfaces, 2);
  double boxes = 0;
  for (const auto& [dim, tag] : surfaces) {
    double x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
    gmsh::model::getBoundingBox(dim, tag, x0, y0, z0, x1, y1, z1);
    boxes += (x1 - x0) * (y1 - y0);
  }
  return boxes;
}

// The area measured on a coarse first-order mesh of size a tenth of the boxes' side, and the counts of
// elements of that mesh and of one of half its size; the mesh is cleared again and the options in force
// restored.  An area of -1 when Gmsh cannot mesh so coarsely.
struct CoarseMeshes {
  double area = -1;
  std::size_t coarse_count = 0, finer_count = 0;
};

CoarseMeshes coarse_meshes(Session& session, double boxes) {
  const char* const saved[] = {"Mesh.ElementOrder", "Mesh.RecombineAll", "Mesh.MeshSizeMin", "Mesh.MeshSizeMax",
                               "Mesh.MeshSizeFactor"};
  std::vector<double> values;
  for (const char* name : saved) values.push_back(number_option(name));
  CoarseMeshes m;
  try {
    session.run("Gmsh cannot mesh the geometry coarsely", [&] {
      const auto mesh_at = [](double size) {
        gmsh::option::setNumber("Mesh.MeshSizeMin", size);
        gmsh::option::setNumber("Mesh.MeshSizeMax", size);
        gmsh::model::mesh::clear();
        gmsh::model::mesh::generate(2);
      };
      const double coarse = std::sqrt(boxes) / 10;
      gmsh::option::setNumber("Mesh.ElementOrder", 1);
      gmsh::option::setNumber("Mesh.RecombineAll", 0);
      gmsh::option::setNumber("Mesh.MeshSizeFactor", 1);
      mesh_at(coarse);
      m.area = meshed_area();
      m.coarse_count = meshed_elements();
      mesh_at(coarse / 2);
      m.finer_count = meshed_elements();
      gmsh::model::mesh::clear();
    });
  } catch (const MeshError&) {
    // No estimate: the limits of the confined process still hold.
  }
  for (std::size_t i = 0; i < values.size(); ++i) gmsh::option::setNumber(saved[i], values[i]);
  return m;
}

// Before meshing: a mesh that the largest size in force would make far beyond the capacity is refused
// unmade.  The bounding boxes of the surfaces give an area that no smaller mesh can exceed; only when even
// that passes is the area measured, on a coarse mesh made and cleared again.  A second coarse mesh of
// half that size tells whether the size decides the count at all: where the geometry fixes its own
// subdivisions (transfinite surfaces, sizes given at its points), halving the size does not come near
// four times the elements, and no estimate from the size holds.  Gmsh clamps a size to Mesh.MeshSizeMin,
// then to Mesh.MeshSizeMax, which wins where the two cross, and scales it by Mesh.MeshSizeFactor: with
// every option in force (--size sets both bounds, --set may change either), no element is larger than
// the factor times the largest.
void refuse_far_beyond(Session& session, const MeshRequest& request) {
  if (request.capacity.nodes == 0 || request.capacity.elements == 0) return;
  const double factor = number_option("Mesh.MeshSizeFactor");
  const double largest = number_option("Mesh.MeshSizeMax");
  const double h = largest * factor;
  if (!(h > 0) || !(h < 1e21)) return;
  const int order = request.quad ? 2 : request.order.value_or(1);
  const bool recombined = request.quad || number_option("Mesh.RecombineAll") != 0;

  const double boxes = bounding_area();
  const Beyond most = estimate_of(boxes, h, order, recombined);
  if (!(excess_of(request.capacity, static_cast<double>(most.nodes), static_cast<double>(most.elements)) > far_beyond)) {
    return;
  }
  const CoarseMeshes m = coarse_meshes(session, boxes);
  if (m.area <= 0 || m.finer_count < 2 * m.coarse_count) return;
  const Beyond estimate = estimate_of(m.area, h, order, recombined);
  if (excess_of(request.capacity, static_cast<double>(estimate.nodes), static_cast<double>(estimate.elements)) >
      far_beyond) {
    throw BeyondCapacity{estimate};
  }
}

// Gmsh reads the input, which must hold no volumes.
void open_input(Session& session, const MeshRequest& request) {
  session.run("Gmsh cannot read " + request.input, [&] { gmsh::open(request.input); });
  std::vector<std::pair<int, int>> volumes;
  gmsh::model::getEntities(volumes, 3);
  if (!volumes.empty()) {
    throw MeshError(request.input + " holds volumes: fieldmesh makes problems of two-dimensional meshes only");
  }
}

// The command line's options after those of the file, so that they win.  Gmsh 4.8's Frontal-Delaunay
// for quadrilaterals (Mesh.Algorithm=8) takes the directions of its cross field from a background mesh
// that it makes only when the field is not found by closest points, and crashes without it: the field
// is found the other way unless the command line asks otherwise.
void set_command_line_options(Session& session, const MeshRequest& request, bool geometry) {
  session.run("Gmsh refuses an option", [&] {
    if (geometry) {
      gmsh::option::setNumber("Mesh.ElementOrder", request.quad ? 2 : request.order.value_or(1));
      gmsh::option::setNumber("Mesh.RecombineAll", request.quad ? 1 : 0);
      gmsh::option::setNumber("Mesh.CrossFieldClosestPoint", 0);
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
}

// A geometry meshed in two dimensions, or a mesh file's order changed where the command asks.
void mesh_or_change_order(Session& session, const Pipe& pipe, const MeshRequest& request, bool geometry) {
  if (geometry) {
    pipe.send(stage_record, "meshing " + request.input);
    pipe.send(options_record, options_in_force(request));
    // With every option in force, those of the command line's --set among them.
    refuse_far_beyond(session, request);
    // A mesh that the script made as it ran gives way to the one asked for.
    session.run("Gmsh cannot mesh " + request.input, [] {
      gmsh::model::mesh::clear();
      gmsh::model::mesh::generate(2);
    });
  } else if (request.order || request.quad) {
    pipe.send(stage_record, "changing the order of " + request.input);
    pipe.send(options_record, options_in_force(request));
    session.run("Gmsh cannot change the order of " + request.input,
                [&] { gmsh::model::mesh::setOrder(request.quad ? 2 : *request.order); });
  }
}

// The elements of the surfaces, with their types, into the mesh; the tags of the nodes they use.  A
// mesh with three-dimensional elements, or without surface elements, is refused.
std::set<std::size_t> read_elements(const MeshRequest& request, bool geometry, Mesh& mesh) {
  {
    std::vector<int> types;
    std::vector<std::vector<std::size_t>> tags, nodes;
    gmsh::model::mesh::getElements(types, tags, nodes, 3);
    if (!types.empty()) {
      throw MeshError(request.input + " is a three-dimensional mesh: fieldmesh takes two-dimensional ones only");
    }
  }
  std::vector<std::pair<int, int>> surfaces;
  gmsh::model::getEntities(surfaces, 2);
  std::set<std::size_t> used;
  for (const auto& [dim, surface] : surfaces) {
    std::vector<int> types;
    std::vector<std::vector<std::size_t>> tags, nodes;
    gmsh::model::mesh::getElements(types, tags, nodes, dim, surface);
    for (std::size_t k = 0; k < types.size(); ++k) {
      const ElementType& t = mesh.types.try_emplace(types[k], type_of(types[k])).first->second;
      for (std::size_t e = 0; e < tags[k].size(); ++e) {
        const auto first = nodes[k].begin() + static_cast<std::ptrdiff_t>(e * static_cast<std::size_t>(t.nodes));
        mesh.elements.push_back({types[k], std::vector<std::size_t>(first, first + t.nodes), surface});
        used.insert(first, first + t.nodes);
      }
    }
  }
  if (mesh.elements.empty()) {
    throw MeshError((geometry ? "Gmsh makes no surface mesh of " : "there is no surface mesh in ") + request.input);
  }
  return used;
}

// A mesh counted far beyond the capacity is refused before it is sent.
void refuse_counted_beyond(const MeshRequest& request, const Mesh& mesh, std::size_t nodes) {
  if (!request.capacity.nodes || !(excess_of(request.capacity, static_cast<double>(nodes),
                                             static_cast<double>(mesh.elements.size())) > far_beyond)) {
    return;
  }
  const double area = meshed_area();
  Beyond counted;
  counted.nodes = nodes;
  counted.elements = mesh.elements.size();
  counted.area = area;
  counted.size = request.size ? *request.size : std::sqrt(area / static_cast<double>(mesh.elements.size()));
  throw BeyondCapacity{counted};
}

// The coordinates of the nodes that the elements use.
void read_nodes(const std::set<std::size_t>& used, Mesh& mesh) {
  std::vector<std::size_t> tags;
  std::vector<double> coord, param;
  gmsh::model::mesh::getNodes(tags, coord, param);
  for (std::size_t i = 0; i < tags.size(); ++i) {
    if (used.count(tags[i])) mesh.nodes[tags[i]] = {coord[3 * i], coord[3 * i + 1], coord[3 * i + 2]};
  }
}

// The physical groups, each with its entities and, for points and curves, the nodes of its elements.
void read_groups(Mesh& mesh) {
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
}

// The work of the confined process, stage after stage, each announced before it begins.
Mesh gmsh_mesh(const MeshRequest& request, const Pipe& pipe) {
  const bool geometry = extension_of(request.input) == ".geo";
  pipe.send(stage_record, "starting");
  Session session(pipe);
  report_refusals(true);

  pipe.send(stage_record, "loading " + request.input);
  pipe.send(options_record, "Gmsh's defaults, the command line's set after loading");
  open_input(session, request);
  set_command_line_options(session, request, geometry);
  mesh_or_change_order(session, pipe, request, geometry);

  pipe.send(stage_record, "reading the mesh of " + request.input);
  pipe.send(options_record, options_in_force(request));
  Mesh mesh;
  const std::set<std::size_t> used = read_elements(request, geometry, mesh);
  session.send_log();
  refuse_counted_beyond(request, mesh, used.size());
  read_nodes(used, mesh);
  read_groups(mesh);
  session.send_log();
  return mesh;
}

// The confined process: its standard streams lead nowhere, it holds no descriptor but the pipe's, it
// dies with fieldmesh, and it ends without running what the program would run at its end.
[[noreturn]] void run_confined(int fd, const MeshRequest& request) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  const int nowhere = open("/dev/null", O_RDWR | O_CLOEXEC);
  const int report = fcntl(fd, F_DUPFD_CLOEXEC, 10);
  if (nowhere < 0 || report < 0) _exit(2);
  for (int stream = 0; stream < 3; ++stream) {
    if (dup2(nowhere, stream) != stream) _exit(2);
  }
  if (dup2(report, 3) != 3) _exit(2);
  close_range(4, ~0U, 0);
  pipe_fd = 3;
  const Pipe pipe(3);
  std::set_new_handler(on_no_memory);
  std::set_terminate(on_terminate);
  std::atexit(on_exit);
#if defined(__SANITIZE_ADDRESS__)
  __asan_set_error_report_callback(on_sanitizer_report);
#endif
  try {
    confine(3, request.limits);
    pipe.send(mesh_record, mesh_bytes(gmsh_mesh(request, pipe)));
  } catch (const BeyondCapacity& b) {
    pipe.send(beyond_record, beyond_bytes(b.counts));
  } catch (const MeshError& e) {
    pipe.send(error_record, e.what());
  } catch (const std::bad_alloc&) {
    report_no_memory();
  } catch (const std::exception& e) {
    pipe.send(error_record, std::string("Gmsh fails: ") + e.what());
  } catch (...) {
    pipe.send(error_record, "Gmsh fails with an exception of its own");
  }
  _exit(0);
}

// --- fieldmesh's side ----------------------------------------------------------------------------------

// The wall-clock time that the confined process may take: it may wait, but not for ever.
int wall_limit(const Limits& limits) { return 2 * limits.time_s + 2; }

// What the confined process sent, and how it ended.
struct Run {
  std::string bytes;
  bool too_long = false;  // it ran past the wall-clock limit and was killed
  bool too_much = false;  // it sent more than fieldmesh reads and was killed
  int status = 0;
};

// Reads the pipe to its end, or until the wall-clock limit; then waits for the process.
Run collect(int fd, pid_t child, int wall_s) {
  Run run;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(wall_s);
  char buffer[65536];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      run.too_long = true;
      break;
    }
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000000)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (run.bytes.size() + static_cast<std::size_t>(n) > most_bytes) {
      run.too_much = true;
      break;
    }
    run.bytes.append(buffer, static_cast<std::size_t>(n));
  }
  if (run.too_long || run.too_much) kill(child, SIGKILL);
  while (waitpid(child, &run.status, 0) < 0 && errno == EINTR) {
  }
  return run;
}

// A text from the confined process as fieldmesh prints it: control characters as '?'.
std::string printable(std::string_view text) {
  std::string t(text.substr(0, 4096));
  for (char& c : t) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return t;
}

std::string signal_name(int signal) {
  const char* name = strsignal(signal);
  return (name ? std::string(name) : "signal") + ", signal " + std::to_string(signal);
}

std::string count_text(std::uint64_t n) { return std::to_string(n); }

// Two significant digits.
std::string real_text(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2g", v);
  return text;
}

// What the confined process reported: the stage it was in at each event, the options in force, Gmsh's
// messages (up to most_messages, appended to the log), and the result record, if any.
struct Sent {
  std::string stage = "starting", options, refusal, refusal_stage, error, memory_stage;
  bool memory = false, ended = false;
  const Record* result = nullptr;
};

Sent sent_of(const std::vector<Record>& records, std::vector<std::string>& log) {
  Sent sent;
  std::size_t messages = 0;
  for (const Record& r : records) {
    switch (r.kind) {
      case stage_record: sent.stage = printable(r.payload); break;
      case options_record: sent.options = printable(r.payload); break;
      case log_record:
        if (messages++ < most_messages) log.push_back(printable(r.payload));
        break;
      case refusal_record:
        if (sent.refusal.empty()) {
          sent.refusal = printable(r.payload);
          sent.refusal_stage = sent.stage;
        }
        break;
      case exit_record: sent.ended = true; break;
      case memory_record:
        if (!sent.memory) sent.memory_stage = sent.stage;
        sent.memory = true;
        break;
      case error_record: sent.error = printable(r.payload); break;
      case beyond_record:
      case mesh_record: sent.result = &r; break;
      default: throw MeshError("the confined Gmsh process sent what fieldmesh cannot read");
    }
  }
  return sent;
}

std::string while_(const std::string& stage) { return stage == "starting" ? "while starting" : "while " + stage; }

// A run without a result: the limit it reached, the call the filter refused, the signal that ended it,
// the error it reported or how it ended.
void refuse_failed_run(const MeshRequest& request, const Run& run, const Sent& sent) {
  const std::string where = while_(sent.stage);
  const Limits& limits = request.limits;
  if (run.too_long) {
    throw MeshError("Gmsh did not finish within " + std::to_string(wall_limit(limits)) + " s " + where +
                    ", though its processor time lasted: it may wait for input that never comes (the limit is "
                    "twice --time, plus 2 s)");
  }
  if (run.too_much) {
    throw MeshError("the confined Gmsh process sent more than " + std::to_string(most_bytes >> 20) + " MiB " + where);
  }
  const auto refuse = [&](const std::string& what, const std::string& when) {
    return MeshError(request.input + " tried to " + what + " " + while_(when) +
                     ": refused, as fieldmesh lets a geometry read files, and neither run programs nor write, "
                     "remove or rename files");
  };
  if (!sent.refusal.empty()) throw refuse(sent.refusal, sent.refusal_stage);
  if (sent.memory) {
    throw MeshError("Gmsh reached its memory limit of " + std::to_string(limits.memory_mb) + " MB " +
                    while_(sent.memory_stage) + ": --memory MB gives it more");
  }
  if (WIFSIGNALED(run.status)) {
    const int signal = WTERMSIG(run.status);
    // The filter's trap ends the process when the call is made with every signal blocked, as the C
    // library starts the process of a SystemCall.
    if (signal == SIGSYS) throw refuse("start a process (as SystemCall does)", sent.stage);
    if (signal == SIGXCPU || signal == SIGKILL) {
      throw MeshError("Gmsh used up its processor time of " + std::to_string(limits.time_s) + " s " + where +
                      ": --time S gives it more");
    }
    throw MeshError("Gmsh crashed (" + signal_name(signal) + ") " + where +
                    (sent.options.empty() ? std::string() : ", with the options " + sent.options));
  }
  if (!sent.error.empty()) throw MeshError(sent.error);
  if (sent.ended) throw MeshError("Gmsh ended its process itself " + where + ", without a mesh, as a geometry's Exit does");
  if (!sent.result) {
    const int status = WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1;
    throw MeshError("Gmsh's process ended (exit status " + std::to_string(status) + ") " + where + " without a mesh");
  }
}

// The refusal of a mesh that the confined process estimated or counted far beyond the capacity.
CapacityError beyond_capacity(const MeshCapacity& cap, std::string_view payload) {
  const std::string capacity = "the capacity of this build of " + cap.program + ", " + std::to_string(cap.nodes) +
                               " nodes and " + std::to_string(cap.elements) + " elements";
  const Beyond b = beyond_of_bytes(payload);
  if (b.estimated) {
    return CapacityError("the mesh of size " + real_text(b.size) + " would have about " + count_text(b.nodes) +
                             " nodes and " + count_text(b.elements) + " elements (estimated before meshing from the "
                             "area " + real_text(b.area) + " of the surfaces), far beyond " + capacity,
                         b.nodes, b.elements, b.size);
  }
  return CapacityError("the mesh has " + count_text(b.nodes) + " nodes and " + count_text(b.elements) +
                           " elements, far beyond " + capacity + " (the elements are of about size " +
                           real_text(b.size) + ")",
                       b.nodes, b.elements, b.size);
}

// The mesh, or the refusal, of what the confined process sent and how it ended.
Mesh outcome(const MeshRequest& request, const Run& run, std::vector<std::string>& log) {
  bool cut = false;
  const std::vector<Record> records = records_of(run.bytes, cut);
  // The stage of each thing that went wrong is that in which the confined process reported it.
  const Sent sent = sent_of(records, log);
  refuse_failed_run(request, run, sent);
  const MeshCapacity& cap = request.capacity;
  if (sent.result->kind == beyond_record) throw beyond_capacity(cap, sent.result->payload);
  const auto bound = [](std::size_t capacity) {
    return capacity ? static_cast<std::size_t>(far_beyond) * capacity : std::size_t{1} << 24;
  };
  return mesh_of_bytes(sent.result->payload, {bound(cap.nodes), bound(cap.elements)});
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
  // Gmsh itself passes over a file that it cannot open.
  errno = 0;
  if (std::filesystem::is_directory(request.input) || !std::ifstream(request.input)) {
    throw MeshError("cannot read " + request.input + ": " +
                    (errno ? std::strerror(errno) : "it is a folder"));
  }
  // Gmsh's reader trusts a mesh file's counts and tags: fieldmesh checks them first.
  if (ext == ".msh") {
    if (const std::optional<std::string> why = check_mesh_file(request.input)) throw MeshError(*why);
  }

  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) throw MeshError(std::string("cannot make a pipe for Gmsh: ") + std::strerror(errno));
  // Nothing buffered is written twice by the confined process.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    const int why = errno;
    close(ends[0]);
    close(ends[1]);
    throw MeshError(std::string("cannot start the process for Gmsh: ") + std::strerror(why));
  }
  if (child == 0) {
    close(ends[0]);
    run_confined(ends[1], request);
  }
  close(ends[1]);
  const Run run = collect(ends[0], child, wall_limit(request.limits));
  close(ends[0]);
  return outcome(request, run, log);
}

}  // namespace fieldmesh

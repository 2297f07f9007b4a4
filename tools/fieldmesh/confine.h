// The confinement of the process that runs Gmsh: a geometry is a program, and what it may do is read
// files, take memory and processor time up to a limit, and nothing else.  Under the filter a new process
// or program, a file opened for writing, a file or folder made, removed, renamed or linked, its mode,
// owner or attributes changed, another process traced or written into, and a network socket are refused
// with EPERM; each refusal is reported on a descriptor as a record of the mesh pipe.
#pragma once

#include <cstddef>

namespace fieldmesh {

// The bounds of the confined process: the address space it may take beyond the one it has when confined,
// and its processor time.
struct Limits {
  std::size_t memory_mb = 1024;
  int time_s = 30;
};

// Sets the limits, no core file and no file written to at all, then loads the filter, whose refusals go to
// `report` from the moment report_refusals(true) is called.  Throws std::runtime_error when the kernel
// refuses the filter.
void confine(int report, const Limits& limits);

// Whether a refusal is reported: not while Gmsh starts, as its graphics library tries to save its
// preferences even in a program that has no window.  The refusal happens all the same.
void report_refusals(bool on);

}  // namespace fieldmesh

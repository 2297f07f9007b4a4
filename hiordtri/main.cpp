/*
 * Starts the triangles-only solver through the shared entry point; its main_routine leaves
 * elements of other node counts unassembled.
 */
#include "hiordtri.h"

constexpr fc::Program program{
    .name = "hiordtri",
    .solves = "a 2-D Poisson problem on triangles of order 1 to 4 with prescribed potentials",
    .reads_data_files = true};

int main(int argc, char** argv) { return fc::main_entry(program, argc, argv, hiordtri::main_routine); }

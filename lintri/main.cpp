/*
 * Hands the command line, a descriptive record and lintri's main routine to the shared entry
 * point.
 */
#include "console.h"
#include "lintri.h"

constexpr fc::Program program{
    .name = "lintri",
    .solves = "a 2-D Poisson problem on first-order (three-node) triangles with prescribed potentials"};

int main(int argc, char** argv) { return fc::main_entry(program, argc, argv, lintri::main_routine); }

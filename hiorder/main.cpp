/*
 * Passes the program's description and its solver routine to the shared entry point, whose result
 * becomes the exit status.
 */
#include "hiorder.h"

constexpr fc::Program program{
    .name = "hiorder",
    .solves = "a 2-D Poisson problem on triangles of order 1 to 4 and eight-node quadrilaterals",
    .reads_data_files = true};

int main(int argc, char** argv) { return fc::main_entry(program, argc, argv, hiorder::main_routine); }

/*
 * Hands lin1d::main_routine and a constant description of the program to fc::main_entry, whose
 * result becomes the exit status.
 */
#include "console.h"
#include "lin1d.h"

constexpr fc::Program program{
    .name = "lin1d",
    .solves = "a 1-D boundary-value problem on line elements and compares it with the analytic solution"};

int main(int argc, char** argv) { return fc::main_entry(program, argc, argv, lin1d::main_routine); }

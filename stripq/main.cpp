/*
 * Hands the command line, a descriptive record and stripq's main routine to the shared entry
 * point.
 */
#include "console.h"
#include "stripq.h"

constexpr fc::Program program{
    .name = "stripq",
    .solves = "the charge distribution on a strip at unit potential above a ground plane"};

int main(int argc, char** argv) { return fc::main_entry(program, argc, argv, stripq::main_routine); }

/*
 * Hands the command line, a descriptive record and satmag's main routine to the shared entry
 * point.
 */
#include "console.h"
#include "satmag.h"

constexpr fc::Program program{
    .name = "satmag",
    .solves = "a 2-D nonlinear magnetostatic problem with a saturable material by a damped Newton iteration"};

int main(int argc, char** argv) { return fc::main_entry(program, argc, argv, satmag::main_routine); }

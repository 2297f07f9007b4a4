/*
 * Starts lintri under the same program identifier that lintri.h takes its array capacities from.
 */
#include "console.h"
#include "lintri.h"

int main(int argc, char** argv) { return fc::main_entry(fc::Program::lintri, argc, argv, lintri::main_routine); }

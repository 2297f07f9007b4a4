/*
 * Starts lin1d by handing its routine to the shared entry point, whose result becomes the exit
 * status.
 */
#include "console.h"
#include "lin1d.h"

int main(int argc, char** argv) { return fc::main_entry(fc::Program::lin1d, argc, argv, lin1d::main_routine); }

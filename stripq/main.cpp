/*
 * Runs stripq with main_entry's result as exit status; the void main_routine reports doubtful
 * results through its Console.
 */
#include "console.h"
#include "stripq.h"

int main(int argc, char** argv) { return fc::main_entry(fc::Program::stripq, argc, argv, stripq::main_routine); }

/*
 * Exits with the status the shared entry returns for hiorder's main_routine.
 */
#include "console.h"
#include "hiorder.h"

int main(int argc, char** argv) { return fc::main_entry(fc::Program::hiorder, argc, argv, hiorder::main_routine); }

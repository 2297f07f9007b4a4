/*
 * Hands over satmag's Newton solver uncalled, because it needs a Console, which main does not
 * create.
 */
#include "console.h"
#include "satmag.h"

int main(int argc, char** argv) { return fc::main_entry(fc::Program::satmag, argc, argv, satmag::main_routine); }

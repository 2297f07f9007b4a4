#include "console.h"
#include "lintri.h"

int main() { return fc::main_entry("lintri", lintri::main_routine); }

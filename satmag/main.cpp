#include "console.h"
#include "satmag.h"

int main() { return fc::main_entry("satmag", satmag::main_routine); }

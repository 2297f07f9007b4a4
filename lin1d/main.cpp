#include "console.h"
#include "lin1d.h"

int main() { return fc::main_entry("lin1d", lin1d::main_routine); }

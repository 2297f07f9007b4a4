#include "console.h"
#include "stripq.h"

int main() { return fc::main_entry("stripq", stripq::main_routine); }

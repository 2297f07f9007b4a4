#include "hiorder.h"

int main() { return fc::main_entry("hiorder", hiorder::main_routine); }

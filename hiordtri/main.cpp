#include "hiordtri.h"

int main() { return fc::main_entry("hiordtri", hiordtri::main_routine); }

/*
 * Runs hiordtri's triangle-only routine through the same shared entry as hiorder.
 */
#include "console.h"
#include "hiordtri.h"

int main(int argc, char** argv) { return fc::main_entry(fc::Program::hiordtri, argc, argv, hiordtri::main_routine); }

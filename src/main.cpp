/*
 * Passes the command line to nolt::run, whose result becomes the exit status.
 */
#include "lib.h"

int main(int argc, char** argv) { return nolt::run(argc, argv); }

/*
 * Hands the arguments to CliMain and returns its exit status.
 */
#include "cli/cli_main.h"

int main(int argc, char** argv) { return CliMain(argc, argv); }

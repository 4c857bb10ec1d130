// burndeck-cli: one BurnDeck action run from the command line, on the same job engine and
// settings as the window program, with no window system.
#pragma once

#include <cstdio>

class CAspiDriver;

// The whole program; returns its exit status (see CliExit).
int CliMain(int argc, const char* const* argv);

// The device scan: one line per recorder found ("1,0,0  VENDOR    PRODUCT"), or a message on
// `err` when there is none. Returns 0 when a device was found, 1 when none was. The program
// scans through the Linux driver.
int PrintDevices(CAspiDriver& driver, std::FILE* out, std::FILE* err);

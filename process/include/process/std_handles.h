// The standard handles of a program we ship, kept open from the start of main.
#pragma once

// Opens the null device on each of descriptors 0, 1 and 2 that is closed, so that no file the
// program opens later becomes its standard input, output or error: a log file that came to be
// descriptor 1 would get every line twice, and a tool started with the parent's handles would
// write into it. False when the null device cannot be opened; the program should then end.
bool KeepStandardHandlesOpen();

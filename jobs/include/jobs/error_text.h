// The C library's text for an error number, always in English. The log's own lines and the
// engine's reasons are English whatever language the window speaks (scripts and bug reports
// read them), while plain strerror follows the user's messages locale once the program picked
// a catalog.
#pragma once

const char* ErrorText(int error);

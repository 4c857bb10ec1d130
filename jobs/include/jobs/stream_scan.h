// A look at the start of a program stream, for what the prober does not tell.
#pragma once

// Whether the first megabytes of the regular file `path` hold a navigation pack (a pack whose
// first packet, after a system header or not, is private stream 2) or a navigation placeholder
// sector: what the repair tool starts a title at. False for anything it cannot read.
bool StartsWithNavigation(const char* path);

// N_("text"): marks an English text of the engine for the program's message catalogs without
// translating it. The engine's texts stay English (the log and the command line's scripts read
// them); a window that shows one looks its translation up where it shows it.
#pragma once

#ifndef N_
#define N_(text) text
#endif

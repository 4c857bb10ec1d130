// The progress rows: what the engine moves while it works and the window draws as its two bars.
// A row has a position of 0..99 (99 = full) and a status text beside it.
#pragma once

// Creating the file structure, and everything that writes to a disc.
enum class Row { kCreate = 0, kBurn = 1 };

// A percent above 99 leaves a row's position as it was.
constexpr unsigned kKeepPercent = 100;

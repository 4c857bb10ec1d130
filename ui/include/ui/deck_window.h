// What the program's windows share about the main window: the caption of its boxes and the
// places of its pages in the notebook.
#pragma once

constexpr char kDeckCaption[] = "BurnDeck";

enum DeckPage { kTasksPage = 0, kProgressPage = 1, kLogPage = 2 };

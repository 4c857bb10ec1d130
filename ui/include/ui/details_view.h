// Setting up a container as a read-only details view with column titles.
#pragma once

#include <cstddef>

#include "pm/pm.h"

struct DetailColumn {
    const char* title;
    ULONG dataKind;       // CFA_ULONG, CFA_STRING or CFA_TIME
    ULONG alignment;      // CFA_LEFT or CFA_CENTER
    ULONG separators;     // CFA_SEPARATOR and/or CFA_HORZSEPARATOR
    ULONG offset;         // of the field from the start of the record
    ULONG tipOffset = 0;  // of the cell's tooltip text (a const char*); 0: none
};

// Columns in the given order, titles and cells read-only, widths following their contents.
bool SetupDetailsView(HWND container, const DetailColumn* columns, ULONG count);

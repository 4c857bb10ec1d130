// Setting up a container as a read-only details view with column titles.
#pragma once

#include <cstddef>

#include "pm/pm.h"

struct DetailColumn {
    const char* title;
    ULONG dataKind;    // CFA_ULONG, CFA_STRING or CFA_TIME
    ULONG alignment;   // CFA_LEFT or CFA_CENTER
    ULONG separators;  // CFA_SEPARATOR and/or CFA_HORZSEPARATOR
    ULONG offset;      // of the field from the start of the record
};

// Columns in the given order, titles and cells read-only, widths following their contents.
bool SetupDetailsView(HWND container, const DetailColumn* columns, ULONG count);

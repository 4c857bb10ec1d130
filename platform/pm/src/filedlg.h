// The standard file dialog's hook for the test seam.
#pragma once

#include <QtWidgets/QFileDialog>

#include "core.h"

namespace pmq {

struct FileDlgShown {
    std::string title;
    std::string directory;
    std::string pattern;
    bool directoryPicker;
};
using FileDlgObserver = std::function<void(QFileDialog* dialog, const FileDlgShown& shown)>;
// Called on the GUI thread once a file dialog is on screen.
void SetFileDlgObserver(FileDlgObserver observer);

}  // namespace pmq

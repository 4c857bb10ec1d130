// The container control's entry points for the class procedure and the keyboard filter.
#pragma once

#include "core.h"

class QAbstractItemView;

namespace pmq {

QWidget* CreateContainer(Wnd* w, QWidget* parent);
MRESULT ContainerProc(Wnd* w, ULONG msg, MPARAM mp1, MPARAM mp2);
// F1 on a container tells its owner (CN_HELP) instead of asking the dialog for help. True when
// the focus widget belongs to a container.
bool ContainerHelp(QWidget* focus);
// Delete on a container (or inside one) tells its owner (CN_KEY); false for any other key or place.
bool ContainerKey(QWidget* focus, USHORT vk);
// Whether a cell of a container's view is wide enough for its whole text (for the tests).
bool ContainerCellShownWhole(QAbstractItemView* view, int row, int column);

}  // namespace pmq

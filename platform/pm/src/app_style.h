// The application's style: the one Qt chooses for the platform, except that the icons of
// buttons that appear only when there is no room for everything (the overflow button of a menu
// bar or a tool bar) are loaded when first drawn rather than when the button is made. Loading
// an image file the first time loads every image format plug-in, which a window that never
// overflows has no use for.
#pragma once

class QStyle;

namespace pmq {

// A new style (for QApplication::setStyle) over the application's current one.
QStyle* NewApplicationStyle();

}  // namespace pmq

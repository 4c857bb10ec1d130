// Test seams for the notebook, slider and spin button: the user's clicks on their parts.
#include "core.h"

#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>

#include "pm/pmtestctl.h"

using namespace pmq;

// Drives control widgets with synthetic left clicks, so a test goes through the handling a real
// click gets, and reads single pixels from PNG files. The click functions look up the window,
// check its kind, then find the Qt child to press. FALSE means nothing was clicked or read.
BOOL PmTestClickTab(HWND notebook, ULONG pageId)
{
    Wnd* w = Find(notebook);
    if (!w || w->kind != Kind::Notebook || !w->widget)
        return FALSE;
    auto* tabs = w->widget->findChild<QTabBar*>();
    // Tabs stand in page order.
    int index = 0;
    ULONG id = ULONGFROMMR(WinSendMsg(notebook, BKM_QUERYPAGEID, nullptr, MPFROM2SHORT(BKA_FIRST, 0)));
    // The index counts steps along the page chain, so the third page gives 2. An id of 0 ends the
    // walk and means the page was not found.
    while (id && id != pageId) {
        id = ULONGFROMMR(WinSendMsg(notebook, BKM_QUERYPAGEID, MPFROMULONG(id), MPFROM2SHORT(BKA_NEXT, 0)));
        ++index;
    }
    if (!tabs || !id || !tabs->isTabVisible(index) || !tabs->isVisible())
        return FALSE;
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(index).center());
    return TRUE;
}

BOOL PmTestClickSpinArrow(HWND spinButton, BOOL up)
{
    Wnd* w = Find(spinButton);
    if (!w || w->kind != Kind::SpinButton || !w->widget)
        return FALSE;
    for (QToolButton* b : w->widget->findChildren<QToolButton*>()) {
        if (b->arrowType() == (up ? Qt::UpArrow : Qt::DownArrow)) {
            QTest::mouseClick(b, Qt::LeftButton);
            return TRUE;
        }
    }
    return FALSE;
}

BOOL PmTestPngPixel(const char* path, LONG x, LONG y, ULONG* rgb)
{
    if (!path || !rgb)
        return FALSE;
    QImage image;
    if (!image.load(QString::fromUtf8(path), "PNG"))
        return FALSE;
    // Callers count y from the bottom, QImage from the top: in a 10-pixel-high image y 0 reads row
    // 9.
    LONG qy = image.height() - 1 - y;
    if (x < 0 || x >= image.width() || qy < 0 || qy >= image.height())
        return FALSE;
    *rgb = image.pixel(x, qy) & 0xFFFFFFu;
    return TRUE;
}

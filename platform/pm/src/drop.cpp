// Files dragged from the desktop: a window that accepts drops takes drags that carry local
// files (text/uri-list) and turns a drop into DM_DROPFILES, delivered once the toolkit's drop
// handling has finished, so that a message box the receiver shows does not run inside it.
#include "core.h"

#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QDropEvent>
#include <QtWidgets/QAbstractScrollArea>

#include <string>
#include <vector>

namespace pmq {
namespace {

std::vector<std::string> LocalPaths(const QMimeData* mime)
{
    std::vector<std::string> paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths.push_back(url.toLocalFile().toUtf8().toStdString());
    return paths;
}

// The window a widget belongs to: a scroll area's viewport belongs to the area.
HWND WindowOf(QObject* object)
{
    for (auto* w = qobject_cast<QWidget*>(object); w; w = w->parentWidget())
        if (HWND hwnd = HwndOfWidget(w))
            return hwnd;
    return 0;
}

void Deliver(HWND hwnd, const std::vector<std::string>& paths)
{
    Wnd* w = Find(hwnd);
    if (!w)
        return;
    std::vector<const char*> names;
    for (const std::string& p : paths)
        names.push_back(p.c_str());
    DROPFILES info{static_cast<ULONG>(names.size()), names.data()};
    bool control = !w->isDialog && w->kind != Kind::Frame && w->owner;
    Notify(control ? w->owner : hwnd, DM_DROPFILES, MPFROMSHORT(w->id), &info);
}

class DropFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A disabled window takes nothing, as it takes no other input.
        if (auto* widget = qobject_cast<QWidget*>(watched); widget && !widget->isEnabled()) {
            if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove ||
                event->type() == QEvent::Drop)
                event->ignore();
            return event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove ||
                event->type() == QEvent::DragLeave || event->type() == QEvent::Drop;
        }
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDropEvent*>(event);
            if (!LocalPaths(drag->mimeData()).empty())
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        case QEvent::DragLeave: return true;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            std::vector<std::string> paths = LocalPaths(drop->mimeData());
            HWND hwnd = WindowOf(watched);
            if (paths.empty() || !hwnd) {
                drop->ignore();
                return true;
            }
            drop->acceptProposedAction();
            QMetaObject::invokeMethod(
                this, [hwnd, paths] { Deliver(hwnd, paths); }, Qt::QueuedConnection);
            return true;
        }
        default: return false;
        }
    }
};

DropFilter* Filter()
{
    static DropFilter* filter = new DropFilter;
    return filter;
}

}  // namespace

QObject* DropDeliverer() { return Filter(); }

QWidget* DropSurface(QWidget* widget)
{
    auto* area = qobject_cast<QAbstractScrollArea*>(widget);
    return area ? area->viewport() : widget;
}

}  // namespace pmq

using namespace pmq;

BOOL WinAcceptDrop(HWND hwnd, BOOL accept)
{
    return OnGui<BOOL>(FALSE, [&]() -> BOOL {
        Wnd* w = Find(hwnd);
        if (!w || !w->widget)
            return FALSE;
        QWidget* surface = DropSurface(w->widget);
        surface->setAcceptDrops(accept != FALSE);
        if (accept)
            surface->installEventFilter(Filter());
        else
            surface->removeEventFilter(Filter());
        return TRUE;
    });
}

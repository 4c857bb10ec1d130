// Test seams for what the program exchanges with the desktop: files dropped from a file
// manager, and notifications (recorded, or answered by a notification service of the test's
// own on a private session bus).
#include "core.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QDropEvent>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVirtualObject>

#include <cstdlib>
#include <memory>

using namespace pmq;

namespace {

// Plays the desktop's part on both sides of the program. For drops, the two entry points build
// MIME data and hand it to Drop, which sends the widget the enter, move and drop events in turn
// and then flushes the delivery queued behind them. For notifications, a test either observes
// title and text inside the process, or serves the bus name itself so that real calls cross the
// session bus. Both notification routes end in a PmNotifyHook.
constexpr char kService[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";

// Answers Notify as a notification service does: with the id of the new notice.
class FakeNotificationService : public QDBusVirtualObject {
public:
    FakeNotificationService(PmNotifyHook hook, void* user) : hook_(hook), user_(user) {}

    QString introspect(const QString&) const override
    {
        // These argument types must agree with the signature that handleMessage checks; the out
        // argument is the unsigned id it returns.
        return QStringLiteral("<interface name=\"org.freedesktop.Notifications\">"
                              "<method name=\"Notify\">"
                              "<arg type=\"s\" direction=\"in\"/><arg type=\"u\" direction=\"in\"/>"
                              "<arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
                              "<arg type=\"s\" direction=\"in\"/><arg type=\"as\" direction=\"in\"/>"
                              "<arg type=\"a{sv}\" direction=\"in\"/><arg type=\"i\" direction=\"in\"/>"
                              "<arg type=\"u\" direction=\"out\"/></method></interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Returning false leaves the message unhandled, and Qt then answers the caller with an
        // error.
        if (message.interface() != QLatin1String(kService) || message.member() != QLatin1String("Notify"))
            return false;
        const QList<QVariant> args = message.arguments();
        // The size and signature checks come first because args[3] and args[4] are indexed below
        // without further tests.
        if (args.size() != 8 || message.signature() != QLatin1String("susssasa{sv}i")) {
            connection.send(message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("bad Notify call")));
            return true;
        }
        std::string summary = args[3].toString().toStdString();
        std::string body = args[4].toString().toStdString();
        // Pre-increment makes the first id 1. The reply is sent before the hook is called, so the
        // hook's work does not delay it.
        connection.send(message.createReply(QVariant::fromValue(++lastId_)));
        hook_(summary.c_str(), body.c_str(), user_);
        return true;
    }

private:
    PmNotifyHook hook_;
    void* user_;
    uint lastId_ = 0;
};

// What the toolkit does with a drag that ends over the widget.
BOOL Drop(HWND hwnd, QMimeData* mime)
{
    // Takes ownership at once, so every early return frees the data; the events only borrow the
    // pointer.
    std::unique_ptr<QMimeData> owned(mime);
    Wnd* w = Find(hwnd);
    if (!w || !w->widget)
        return FALSE;
    QWidget* target = DropSurface(w->widget);
    // Climbs from the drop surface to the nearest ancestor that accepts drops, stopping at the
    // window itself.
    while (target && !target->acceptDrops() && !target->isWindow())
        target = target->parentWidget();
    if (!target || !target->acceptDrops())
        return FALSE;
    QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    // A refused enter ends the drag here, as it would for a user, and the widget sees no move or
    // drop.
    if (!enter.isAccepted())
        return FALSE;
    QDragMoveEvent move(at, enter.possibleActions(), mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    if (!move.isAccepted())
        return FALSE;
    // No button is held any more: the release is what makes the drop.
    QDropEvent drop(QPointF(at), move.possibleActions(), mime, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    if (!drop.isAccepted())
        return FALSE;
    // The drop handler only queues DM_DROPFILES; running the queued call now means it has been
    // delivered before the test continues.
    QCoreApplication::sendPostedEvents(DropDeliverer(), QEvent::MetaCall);
    return TRUE;
}

}  // namespace

BOOL PmTestDropFiles(HWND hwnd, const char* const* paths, ULONG count)
{
    QList<QUrl> urls;
    for (ULONG i = 0; i < count; ++i)
        urls.push_back(QUrl::fromLocalFile(QString::fromUtf8(paths[i])));
    auto* mime = new QMimeData;
    mime->setUrls(urls);
    return Drop(hwnd, mime);
}

BOOL PmTestDropUriList(HWND hwnd, const char* uriList)
{
    auto* mime = new QMimeData;
    // The bytes go in unparsed, so a test can supply lists that QUrl would not build.
    mime->setData(QStringLiteral("text/uri-list"), QByteArray(uriList));
    return Drop(hwnd, mime);
}

void PmTestSetNotifyHook(PmNotifyHook hook, void* user)
{
    if (!hook) {
        // An empty observer sends notices to the session bus again.
        SetNotifyObserver(nullptr);
        return;
    }
    // The user pointer is captured as it is, so what it points to must outlive the observer.
    SetNotifyObserver([hook, user](const char* title, const char* text) { hook(title, text, user); });
}

BOOL PmTestServeNotifications(PmNotifyHook hook, void* user)
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!hook || !address || !*address)
        return FALSE;
    // A connection of its own, so the service and the program's calls travel through the bus.
    QDBusConnection bus =
        QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("pmtest-notifications"));
    // Registration fails when another process already owns the name.
    if (!bus.isConnected() || !bus.registerService(QLatin1String(kService)))
        return FALSE;
    // Never deleted, since the named connection stays open after this function returns and keeps
    // calling the object.
    static auto* service = new FakeNotificationService(hook, user);
    return bus.registerVirtualObject(QLatin1String(kPath), service) ? TRUE : FALSE;
}

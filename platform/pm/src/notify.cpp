// Desktop notifications through the freedesktop notification service on the session bus.
// The call is sent without waiting for its reply, so neither a missing service nor a slow one
// holds the caller up.
#include "core.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>

#include <cstdlib>

namespace pmq {
namespace {

NotifyObserver& Observer()
{
    static NotifyObserver* observer = new NotifyObserver;
    return *observer;
}

// The session bus as the session names it: DBUS_SESSION_BUS_ADDRESS, else the bus socket in
// the runtime folder. Empty when there is none: the bus library would otherwise try to launch a
// bus of its own.
QString SessionBusAddress()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address)
        return QString::fromUtf8(address);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    QString socket = runtime && *runtime ? QString::fromUtf8(runtime) + QStringLiteral("/bus") : QString();
    return !socket.isEmpty() && QFileInfo::exists(socket) ? QStringLiteral("unix:path=") + socket : QString();
}

// A connection of our own, made when first needed and kept; one that failed is dropped, so a
// bus that comes later is found.
bool Connect(QDBusConnection* bus)
{
    static const QString name = QStringLiteral("pm-notifications");
    QString address = SessionBusAddress();
    if (address.isEmpty())
        return false;
    *bus = QDBusConnection::connectToBus(address, name);
    if (bus->isConnected())
        return true;
    QDBusConnection::disconnectFromBus(name);
    return false;
}

}  // namespace

void SetNotifyObserver(NotifyObserver observer) { Observer() = std::move(observer); }

}  // namespace pmq

using namespace pmq;

BOOL WinNotify(const char* title, const char* text)
{
    if (!title || !text)
        return FALSE;
    return OnGui<BOOL>(FALSE, [&]() -> BOOL {
        if (const NotifyObserver& observer = Observer()) {
            observer(title, text);
            return TRUE;
        }
        QDBusConnection bus(QString{});
        if (!Connect(&bus))
            return FALSE;
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
        // The program's name is also the name of its desktop entry and of its icon.
        const QString program = QCoreApplication::applicationName();
        QVariantMap hints;
        hints.insert(QStringLiteral("desktop-entry"), program);
        const QString summary = QString::fromUtf8(title);
        // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout (-1:
        // the service's default).
        call << summary << 0u << program << summary << QString::fromUtf8(text) << QStringList() << hints << -1;
        return bus.send(call) ? TRUE : FALSE;
    });
}

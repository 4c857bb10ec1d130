// Start-up measurement from outside: when BURNDECK_MAPPED_FD names an open descriptor, the
// first top-level window that the window system shows on screen writes one line "mapped" to it,
// then the descriptor is closed and nothing else changes. Without the variable nothing is
// installed. Header only, so the start-up benchmark's minimal Qt program reports the same way.
#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QObject>
#include <QtGui/QWindow>

#include <cstdlib>
#include <unistd.h>

namespace pmq {

class MappedReport : public QObject {
public:
    explicit MappedReport(int fd) : fd_(fd) {}

    // Installs the report on the application when the variable asks for it.
    static void InstallIfAsked()
    {
        const char* value = std::getenv("BURNDECK_MAPPED_FD");
        if (!value || !*value || !QCoreApplication::instance())
            return;
        char* end = nullptr;
        long fd = std::strtol(value, &end, 10);
        if (*end != '\0' || fd < 0)
            return;
        QCoreApplication::instance()->installEventFilter(new MappedReport(static_cast<int>(fd)));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose) {
            auto* window = qobject_cast<QWindow*>(watched);
            if (window && window->isTopLevel() && window->isExposed()) {
                static const char line[] = "mapped\n";
                ssize_t written = write(fd_, line, sizeof line - 1);
                (void)written;
                close(fd_);
                QCoreApplication::instance()->removeEventFilter(this);
                deleteLater();
            }
        }
        return false;
    }

private:
    int fd_;
};

}  // namespace pmq

// The desktop's clipboard, for text.
#include "core.h"

#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include <algorithm>
#include <cstring>

#include "pm/pmwin.h"

BOOL WinSetClipboardText(const char* text)
{
    return pmq::OnGui<BOOL>(FALSE, [&]() -> BOOL {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard || !text)
            return FALSE;
        clipboard->setText(QString::fromUtf8(text));
        return TRUE;
    });
}

LONG WinQueryClipboardText(LONG size, char* buffer)
{
    return pmq::OnGui<LONG>(-1, [&]() -> LONG {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard || !clipboard->mimeData() || !clipboard->mimeData()->hasText())
            return -1;
        // Lengths here count UTF-8 bytes, not characters.
        const QByteArray text = clipboard->text().toUtf8();
        if (buffer && size > 0) {
            // One byte is kept for the terminator: "video" with size 4 stores "vid" and returns 5,
            // so a result not below size tells the caller the text was cut. A null buffer or size
            // 0 just asks for the length.
            const LONG copied = std::min<LONG>(size - 1, static_cast<LONG>(text.size()));
            std::memcpy(buffer, text.constData(), static_cast<std::size_t>(copied));
            buffer[copied] = '\0';
        }
        return static_cast<LONG>(text.size());
    });
}

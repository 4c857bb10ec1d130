/*
 * Builds a proxy over a fresh copy of the current style and swaps in a placeholder icon for the
 * two tool bar overflow buttons. The placeholder notes which icon is wanted and fetches it from
 * the base style when it is first painted, measured or turned into a pixmap. Until then a null
 * test answers from a flag alone, so a button can be built around the icon without loading it.
 */
#include "app_style.h"

#include <QtCore/QPointer>
#include <QtGui/QIconEngine>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QProxyStyle>

namespace pmq {
namespace {

// An icon of the base style that is taken from it the first time it is drawn or measured.
class FirstUseIcon : public QIconEngine {
public:
    FirstUseIcon(QStyle* style, QStyle::StandardPixmap which) : style_(style), which_(which) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return Icon().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().availableSizes(mode, state);
    }
    // The style's icons for these buttons are never empty; asking must not load one.
    bool isNull() override { return loaded_ && icon_.isNull(); }
    QIconEngine* clone() const override { return new FirstUseIcon(*this); }

private:
    const QIcon& Icon()
    {
        if (!loaded_) {
            QStyle* style = style_ ? style_.data() : QApplication::style();
            // The stored style is the proxy itself, whose standardIcon would hand back another
            // placeholder and recurse without end, so the question goes to the style beneath it.
            if (auto* proxy = qobject_cast<QProxyStyle*>(style))
                style = proxy->baseStyle();
            icon_ = style ? style->standardIcon(which_) : QIcon();
            loaded_ = true;
        }
        return icon_;
    }

    // Turns null when the style is deleted; Icon() then asks the application's current style.
    QPointer<QStyle> style_;
    QStyle::StandardPixmap which_;
    bool loaded_ = false;
    QIcon icon_;
};

class ApplicationStyle : public QProxyStyle {
public:
    explicit ApplicationStyle(const QString& key) : QProxyStyle(key) {}

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override
    {
        if (which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton)
            return QIcon(new FirstUseIcon(const_cast<ApplicationStyle*>(this), which));
        return QProxyStyle::standardIcon(which, option, widget);
    }
};

}  // namespace

// Passing the name makes the proxy create its own base, so the current style is not taken over.
QStyle* NewApplicationStyle() { return new ApplicationStyle(QApplication::style()->name()); }

}  // namespace pmq

#include "platform/focusring.h"

#include <QApplication>
#include <QPainter>

#include <cmath>

namespace {

double luminance(const QColor &c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// Compound controls (a date picker's text field) take the focus through an inner widget:
// ring the control the user sees.
QWidget *outermost(QWidget *focused)
{
    QWidget *w = focused;
    while (w->parentWidget() && !w->isWindow() && w->parentWidget()->focusProxy() == w)
        w = w->parentWidget();
    return w;
}

} // namespace

FocusRing *FocusRing::attach(QWidget &window)
{
    return new FocusRing(window);
}

FocusRing::FocusRing(QWidget &window) : QFocusFrame(&window), mWindow(window)
{
    setObjectName(QStringLiteral("focusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { focusMoved(now); });
    focusMoved(QApplication::focusWidget());
}

void FocusRing::focusMoved(QWidget *now)
{
    if (!now || now->window() != &mWindow || now == &mWindow) {
        setWidget(nullptr);
        return;
    }
    setWidget(outermost(now));
    update();
}

QColor FocusRing::color() const
{
    // Dark blue on light backgrounds (about 10:1 on white), amber on dark ones.
    const QWidget *behind = parentWidget() ? parentWidget() : &mWindow;
    const QColor background = behind->palette().color(behind->backgroundRole());
    return luminance(background) > 0.18 ? QColor(0x00, 0x3c, 0x8f) : QColor(0xff, 0xc8, 0x3d);
}

void FocusRing::paintEvent(QPaintEvent *)
{
    if (!widget())
        return;
    // The frame is the control's rectangle grown by the style's focus-frame margins; the ring
    // is its outer band, so it never covers the control itself.
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color());
    const QRect outer = rect();
    const QRect inner = outer.adjusted(Width, Width, -Width, -Width);
    painter.setClipRegion(QRegion(outer).subtracted(QRegion(inner)));
    painter.drawRect(outer);
}

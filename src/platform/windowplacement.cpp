#include "platform/windowplacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QSize QtWindowPlacement::screenSize() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().size() : QSize(1024, 768);
}

void QtWindowPlacement::move(QWidget &window, int left, int top)
{
    window.move(left, top);
}

void QtWindowPlacement::makeTopmost(QWidget &window)
{
    // Changing flags re-creates a native window and hides it; keep it as it was.
    const bool wasVisible = window.isVisible();
    window.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (wasVisible)
        window.show();
}

namespace {

bool onWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace

bool QtWindowPlacement::raisesByRemapping() const
{
    return onWayland();
}

bool QtWindowPlacement::reportsMinimise() const
{
    // xdg-shell has a request to minimise and no state that says a window is.
    return !onWayland();
}

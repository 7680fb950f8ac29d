#pragma once

#include "platform/windowplacement.h"

#include <QWidget>

// A fixed 1280x1024 screen; remembers which windows were made topmost.
class FakeWindowPlacement final : public WindowPlacement
{
public:
    QSize screenSize() const override { return mScreen; }
    void move(QWidget &window, int left, int top) override { window.move(left, top); }
    void makeTopmost(QWidget &window) override
    {
        window.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        topmost.append(window.objectName());
    }
    bool raisesByRemapping() const override { return remaps; }
    bool reportsMinimise() const override { return !remaps; }
    QSize mScreen{1280, 1024};
    // Wayland's ways: raising is remapping, and a minimise is never told.
    bool remaps = false;
    QStringList topmost;
};

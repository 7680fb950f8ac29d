#pragma once

#include <QSize>

class QWidget;

class WindowPlacement
{
public:
    virtual ~WindowPlacement() = default;
    virtual QSize screenSize() const = 0;
    virtual void move(QWidget &window, int left, int top) = 0;
    // Into the topmost band, neither moved nor sized.
    virtual void makeTopmost(QWidget &window) = 0;
    // True where no program may raise or activate its own windows (Wayland): there a window
    // comes to the top only by being mapped again.
    virtual bool raisesByRemapping() const = 0;
    // False where a minimised window is never told so (Wayland): there a window that the
    // compositor stops drawing is taken for minimised.
    virtual bool reportsMinimise() const = 0;
};

class QtWindowPlacement final : public WindowPlacement
{
public:
    QSize screenSize() const override;
    void move(QWidget &window, int left, int top) override;
    void makeTopmost(QWidget &window) override;
    bool raisesByRemapping() const override;
    bool reportsMinimise() const override;
};

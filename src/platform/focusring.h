#pragma once

#include <QFocusFrame>

class QWidget;

// A ring around whichever control of one window has the keyboard focus: two pixels wide, just
// outside the control, in a colour at least 3:1 against what lies behind it. It looks the same
// under any style or skin and never like a selected row. Being a QFocusFrame, it follows the
// control as it moves and is left out of what screen readers see.
class FocusRing final : public QFocusFrame
{
    Q_OBJECT

public:
    // Gives the window a ring of its own, owned by it.
    static FocusRing *attach(QWidget &window);

    // The control ringed now; null when the focus is outside the window.
    QWidget *ringed() const { return widget(); }
    QColor color() const;

    static constexpr int Width = 2;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    explicit FocusRing(QWidget &window);
    void focusMoved(QWidget *now);

    QWidget &mWindow;
};

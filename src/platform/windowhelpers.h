#pragma once

#include <QString>

class FileSystem;
class QCursor;
class QIcon;
class QPushButton;
class QWidget;
class WindowPlacement;

// Helpers that every window of the program shares.
namespace WindowHelpers {

// Centres the window on the screen.
void centerWindow(WindowPlacement &placement, QWidget &window);
// Window, option buttons, check boxes, frames and labels take the button-face colour.
void setButtonFaceColors(QWidget &window);
// Window font Arial 9 pt bold; push buttons Arial 11.25 pt bold on white.
void applyProgramFonts(QWidget &window);

// The pointer rule: push buttons show the custom pointer (HAND-M.CUR when it loaded),
// everything else the arrow; a busy pointer is left alone. Returns false when the file
// is not a usable cursor picture.
bool loadHandCursor(const QString &path, QCursor &cursor);
void installPointerRule(QWidget &window, const QCursor &handCursor);
// The pointer rule with HAND-M.CUR from the program folder, or the arrow when it is missing or
// not a usable cursor picture: a window always loads.
void installProgramPointer(QWidget &window, const FileSystem &files);

// The program's own icon, all its sizes.
QIcon programIcon();

// The control with its object name and the name a screen reader says.
template <typename W>
W *named(W *widget, const QString &name, const QString &accessible)
{
    widget->setObjectName(name);
    widget->setAccessibleName(accessible);
    return widget;
}
// Text for a place where Qt guesses whether it is HTML (a tooltip, a dialog's label): shown as
// it is written, never read as markup.
QString plainAutoText(const QString &text);
// The caption marks its Alt letter with "&"; what a screen reader says is the caption without it.
QPushButton *button(QWidget *parent, const QString &name, const QString &caption);

} // namespace WindowHelpers

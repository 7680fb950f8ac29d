#include "platform/windowhelpers.h"

#include "platform/filesystem.h"
#include "platform/windowplacement.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>
#include <QWidget>

namespace WindowHelpers {

void centerWindow(WindowPlacement &placement, QWidget &window)
{
    const QSize screen = placement.screenSize();
    const QSize size = window.frameGeometry().size().expandedTo(window.size());
    placement.move(window, (screen.width() - size.width()) / 2, (screen.height() - size.height()) / 2);
}

void setButtonFaceColors(QWidget &window)
{
    const auto recolour = [](QWidget *w) {
        QPalette palette = w->palette();
        const QColor face = palette.color(QPalette::Button);
        palette.setColor(QPalette::Window, face);
        w->setPalette(palette);
        w->setAutoFillBackground(true);
    };
    recolour(&window);
    for (QWidget *child : window.findChildren<QWidget *>()) {
        if (qobject_cast<QRadioButton *>(child) || qobject_cast<QCheckBox *>(child) || qobject_cast<QGroupBox *>(child)
            || qobject_cast<QLabel *>(child))
            recolour(child);
    }
}

void applyProgramFonts(QWidget &window)
{
    QFont font(QStringLiteral("Arial"), 9, QFont::Bold);
    window.setFont(font);
    QFont buttonFont(QStringLiteral("Arial"));
    buttonFont.setPointSizeF(11.25);
    buttonFont.setBold(true);
    for (QPushButton *button : window.findChildren<QPushButton *>()) {
        button->setFont(buttonFont);
        QPalette palette = button->palette();
        palette.setColor(QPalette::Button, Qt::white);
        button->setPalette(palette);
    }
}

bool loadHandCursor(const QString &path, QCursor &cursor)
{
    // Only a regular file: opening a pipe or a device would wait for a writer for ever.
    if (!QFileInfo(path).isFile())
        return false;
    // Read as an image whatever its name says; anything unreadable leaves the arrow, and a
    // picture too large for a pointer is refused from its header, before it is decoded.
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (size.width() > 256 || size.height() > 256)
        return false;
    const QImage image = reader.read();
    if (image.isNull() || image.width() > 256 || image.height() > 256)
        return false;
    cursor = QCursor(QPixmap::fromImage(image), 0, 0);
    return true;
}

void installPointerRule(QWidget &window, const QCursor &handCursor)
{
    // Qt's own cursor inheritance is the rule: buttons show the hand, all else the arrow,
    // and an application-wide busy cursor still wins over both.
    window.setCursor(Qt::ArrowCursor);
    for (QPushButton *button : window.findChildren<QPushButton *>())
        button->setCursor(handCursor);
}

void installProgramPointer(QWidget &window, const FileSystem &files)
{
    const QString path = files.besideProgram(QStringLiteral("HAND-M.CUR"));
    QCursor hand(Qt::ArrowCursor);
    if (files.fileExists(path))
        loadHandCursor(path, hand);
    installPointerRule(window, hand);
}

QIcon programIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 128, 256})
        icon.addFile(QStringLiteral(":/icons/vantrel-%1.png").arg(size), QSize(size, size));
    return icon;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &caption)
{
    return named(new QPushButton(caption, parent), name, QString(caption).remove(QLatin1Char('&')));
}

QString plainAutoText(const QString &text)
{
    // Text Qt takes for plain is left alone, so it looks as before.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text) : text;
}

} // namespace WindowHelpers

#include "platform/messageboxes.h"

#include <QApplication>
#include <QMessageBox>

int QtMessageBoxes::show(const QString &text, int style, const QString &title)
{
    QMessageBox box;
    box.setWindowTitle(title.isEmpty() ? QStringLiteral("Vantrel") : title);
    // The program's texts use CR LF and lone CRs; Qt wants LF.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setText(shown);
    switch (style & 0x70) {
    case MsgStyle::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case MsgStyle::Question: box.setIcon(QMessageBox::Question); break;
    case 16: box.setIcon(QMessageBox::Critical); break;
    case 64: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    if ((style & 0x0F) == MsgStyle::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    // A box must never hide behind the program's always-on-top alert.
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    const int answer = box.exec();
    if (answer == QMessageBox::Yes)
        return MsgAnswer::Yes;
    if (answer == QMessageBox::No)
        return MsgAnswer::No;
    return MsgAnswer::Ok;
}

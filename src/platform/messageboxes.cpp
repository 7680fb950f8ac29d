#include "platform/messageboxes.h"

#include <QApplication>
#include <QMessageBox>

namespace {

// The program's texts use CR LF and lone CRs; Qt wants LF.
QString withLineFeeds(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

} // namespace

MessageAnswer QtMessageBoxes::show(const QString &text, MessageIcon icon, MessageButtons buttons, const QString &title)
{
    return ask(text, icon, buttons, title, QString());
}

MessageAnswer QtMessageBoxes::tellWithDetails(const QString &text, const QString &details, MessageIcon icon,
                                              const QString &title)
{
    return ask(text, icon, MessageButtons::Ok, title, details);
}

MessageAnswer QtMessageBoxes::ask(const QString &text, MessageIcon icon, MessageButtons buttons, const QString &title,
                                  const QString &details)
{
    QMessageBox box;
    box.setWindowTitle(title.isEmpty() ? QStringLiteral("Vantrel") : title);
    // A message or a server's answer is never read as HTML: an image in it would be loaded.
    box.setTextFormat(Qt::PlainText);
    box.setText(withLineFeeds(text));
    // Plain text as well, in a read-only area that scrolls.
    if (!details.isEmpty())
        box.setDetailedText(withLineFeeds(details));
    switch (icon) {
    case MessageIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MessageIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MessageIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    }
    if (buttons == MessageButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    // A box must never hide behind the program's always-on-top alert.
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    const int answer = box.exec();
    if (answer == QMessageBox::Yes)
        return MessageAnswer::Yes;
    if (answer == QMessageBox::No)
        return MessageAnswer::No;
    return MessageAnswer::Ok;
}

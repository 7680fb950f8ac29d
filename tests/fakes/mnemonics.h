#pragma once

#include <QAbstractButton>
#include <QGroupBox>
#include <QHash>
#include <QKeySequence>
#include <QLabel>
#include <QStringList>
#include <QWidget>

// What keeps the keyboard user from reaching a window's captioned controls with Alt: a button,
// option or labelled field without a mnemonic, or two controls sharing one letter.
inline QStringList mnemonicProblems(const QWidget &window, const QStringList &exempt = {})
{
    QStringList problems;
    QHash<QKeySequence, QString> taken;
    const auto check = [&](const QWidget *control, const QString &caption) {
        if (exempt.contains(control->objectName()) || caption.isEmpty())
            return;
        const QKeySequence key = QKeySequence::mnemonic(caption);
        if (key.isEmpty())
            problems << QStringLiteral("%1 has no mnemonic").arg(control->objectName());
        else if (taken.contains(key))
            problems
                << QStringLiteral("%1 and %2 share %3").arg(taken.value(key), control->objectName(), key.toString());
        else
            taken.insert(key, control->objectName());
    };
    for (const QAbstractButton *button : window.findChildren<QAbstractButton *>())
        if (!button->objectName().startsWith(QLatin1String("qt_")))
            check(button, button->text());
    for (const QLabel *label : window.findChildren<QLabel *>())
        if (label->buddy())
            check(label, label->text());
    // A frame's caption needs none, but one it has must not clash.
    for (const QGroupBox *box : window.findChildren<QGroupBox *>())
        if (!QKeySequence::mnemonic(box->title()).isEmpty())
            check(box, box->title());
    return problems;
}

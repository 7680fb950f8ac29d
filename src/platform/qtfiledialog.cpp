#include "platform/qtfiledialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

QString QtFileDialog::qtFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString name = parts[i].trimmed();
        const QString patterns = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')).trimmed();
        if (name.isEmpty() && patterns.isEmpty())
            continue;
        if (patterns.isEmpty() || name.contains(QLatin1Char('(')))
            entries << name;
        else
            entries << QStringLiteral("%1 (%2)").arg(name.isEmpty() ? patterns : name, patterns);
    }
    return entries.join(QStringLiteral(";;"));
}

void QtFileDialog::ShowOpen(QWidget *parent)
{
    // Start where the current name points, if it names anything.
    const QString start = FileName.isEmpty() ? QString() : QDir::fromNativeSeparators(FileName);
    const QString chosen = QFileDialog::getOpenFileName(parent, DialogTitle, start, qtFilter(Filter));
    if (!chosen.isEmpty())
        FileName = QDir::toNativeSeparators(QFileInfo(chosen).absoluteFilePath());
}

void QtFileDialog::ShowSave(QWidget *parent)
{
    const QString start = FileName.isEmpty() ? QDir::home().filePath(QStringLiteral("reminders.ics"))
                                             : QDir::fromNativeSeparators(FileName);
    const QString chosen = QFileDialog::getSaveFileName(parent, DialogTitle, start, qtFilter(Filter));
    if (!chosen.isEmpty())
        FileName = QDir::toNativeSeparators(QFileInfo(chosen).absoluteFilePath());
}

/*
 * Wraps QFileDialog's static dialogs. A cancelled dialog, which returns empty, becomes nullopt;
 * otherwise the result is an absolute path with native separators.
 */
#include "platform/qtfiledialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

std::optional<QString> chosen(const QString &file)
{
    if (file.isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
}

} // namespace

std::optional<QString> QtFileDialog::openFile(QWidget *parent, const QString &title, const QString &filter)
{
    return chosen(QFileDialog::getOpenFileName(parent, title, QString(), filter));
}

std::optional<QString> QtFileDialog::saveFile(QWidget *parent, const QString &title, const QString &filter,
                                              const QString &suggestedName)
{
    // The save dialog opens on the suggested name inside the home directory.
    return chosen(QFileDialog::getSaveFileName(parent, title, QDir::home().filePath(suggestedName), filter));
}

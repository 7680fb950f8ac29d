#pragma once

#include <QString>

#include <optional>

class QWidget;

// The desktop's dialogs that ask for one file to read or to write. The filter is Qt's:
// "Name (*.ext)", entries joined by ";;". Nothing comes back when the user cancels.
class FileDialog
{
public:
    virtual ~FileDialog() = default;
    virtual std::optional<QString> openFile(QWidget *parent, const QString &title, const QString &filter) = 0;
    // Offers suggestedName in the user's home folder.
    virtual std::optional<QString> saveFile(QWidget *parent, const QString &title, const QString &filter,
                                            const QString &suggestedName) = 0;
};

#pragma once

#include "platform/filedialog.h"

// The file dialogs on QFileDialog; the chosen file comes back as an absolute path.
class QtFileDialog final : public FileDialog
{
public:
    std::optional<QString> openFile(QWidget *parent, const QString &title, const QString &filter) override;
    std::optional<QString> saveFile(QWidget *parent, const QString &title, const QString &filter,
                                    const QString &suggestedName) override;
};

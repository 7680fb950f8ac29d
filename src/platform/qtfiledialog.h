#pragma once

#include "platform/filedialog.h"

// The open-file dialog on QFileDialog. One file is chosen, whatever the title says; a cancel
// leaves FileName as it was.
class QtFileDialog final : public FileDialog
{
public:
    void ShowOpen(QWidget *parent) override;
    void ShowSave(QWidget *parent) override;

    // "Name (*.ext)|*.ext|" pairs as Qt's filter text: "Name (*.ext)", pairs joined by ";;".
    // A name that does not show its patterns gets them added in brackets.
    static QString qtFilter(const QString &filter);
};

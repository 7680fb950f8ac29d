#pragma once

#include "platform/filedialog.h"

#include <QStringList>

// Answers ShowOpen and ShowSave with a scripted file name ("" for a cancel) and keeps what it was
// shown.
class FakeFileDialog final : public FileDialog
{
public:
    void ShowOpen(QWidget *) override
    {
        ++opened;
        shownFileName = FileName;
        shownTitle = DialogTitle;
        shownFilter = Filter;
        if (!cancel)
            FileName = answer;
    }

    void ShowSave(QWidget *parent) override
    {
        ++saved;
        ShowOpen(parent);
        --opened;
    }

    QString answer;
    int saved = 0;
    bool cancel = false;
    int opened = 0;
    QString shownFileName;
    QString shownTitle;
    QString shownFilter;
};

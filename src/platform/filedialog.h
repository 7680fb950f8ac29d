#pragma once

#include <QString>

class QWidget;

// The open-file and save-file dialogs, driven through their members as the program uses them.
class FileDialog
{
public:
    virtual ~FileDialog() = default;
    QString FileName;
    QString DialogTitle;
    QString Filter; // "Name (*.ext)|*.ext|" pairs
    virtual void ShowOpen(QWidget *parent) = 0;
    // Asks for a file to write; FileName empty suggests one in the home folder. A cancel leaves
    // FileName as it was.
    virtual void ShowSave(QWidget *parent) = 0;
};

#pragma once

#include <QString>

class QWidget;

// The open-file dialog, driven through its members as the program uses it.
class FileDialog
{
public:
    virtual ~FileDialog() = default;
    QString FileName;
    QString DialogTitle;
    QString Filter; // "Name (*.ext)|*.ext|" pairs
    virtual void ShowOpen(QWidget *parent) = 0;
};

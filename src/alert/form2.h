#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;
struct Platform;

// The alert shown when a reminder falls due. Its only output is SnoozeActive, written by
// its two buttons; the owner creates one for every alarm, fills Text1, makes it topmost,
// runs exec() and destroys it when exec() returns.
class Form2 : public QDialog
{
    Q_OBJECT

public:
    Form2(Platform &platform, bool &SnoozeActive, QWidget *parent = nullptr);
    ~Form2() override;

    QPlainTextEdit *Text1 = nullptr;
    QPushButton *PushButton1 = nullptr; // "Snooze"
    QPushButton *PushButton2 = nullptr; // "Stop"

    void Form_Load();
    void PushButton1_Click();
    void PushButton2_Click();

    // Escape and the window manager's close: ignored while the program runs.
    void reject() override;

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void unload();
    bool closeAllowed() const;

    Platform &mPlatform;
    bool &mSnoozeActive;
    bool mUnloading = false;
    bool mSessionEnding = false;
};

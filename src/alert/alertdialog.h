#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
struct Platform;

// The alert shown when a reminder falls due. Its only output is snoozeChosen, written by
// its two buttons; the owner creates one for every alarm, sets its message, makes it topmost,
// runs exec() and destroys it when exec() returns.
class AlertDialog : public QDialog
{
    Q_OBJECT

public:
    AlertDialog(Platform &platform, bool &snoozeChosen, QWidget *parent = nullptr);
    ~AlertDialog() override;

    QPlainTextEdit *messageView = nullptr;
    QPushButton *snoozeButton = nullptr; // "Snooze"
    QPushButton *stopButton = nullptr; // "Stop"
    // One line under the message when there is something to say about the alarm itself (it
    // rings late, it cannot be heard); hidden otherwise.
    QLabel *noticeLabel = nullptr;

    // Shows the reminder's message, which is also what a screen reader reads out first.
    void setMessage(const QString &message);
    void setNotice(const QString &notice);
    // Why the alarm cannot be heard, under the notice; empty once it can.
    void setSoundProblem(const QString &problem);
    void setUpWindow();
    void snooze();
    void stop();

    // Escape and the window manager's close: ignored while the program runs.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void unload();
    void comeBack();
    bool closeAllowed() const;

    Platform &mPlatform;
    bool &mSnoozeActive;
    void showNotices();

    QString mNotice;
    QString mSoundProblem;
    bool mUnloading = false;
    bool mSessionEnding = false;
};

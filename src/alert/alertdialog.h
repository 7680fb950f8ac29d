#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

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

    // Where raising means remapping, an alert comes back this long after losing the focus, not
    // more often than every two seconds, and every ten seconds while it stays unanswered: the
    // compositor tells no program that its window is covered, and keeps the focus on it when a
    // window opens over it.
    static constexpr int kRemapDelayMs = 300;
    static constexpr int kRemapMinIntervalMs = 2000;
    static constexpr int kRemapEveryMs = 10000;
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
    // Shows the alert and returns once it is answered or the program ends. Unlike exec(), a
    // remap (hidden and shown again, to come to the top on Wayland) does not end it.
    void runUntilAnswered();
    // Brings it to the top and gives it the focus, by remapping it where that is the only way.
    void comeToFront();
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
    void remapIfCovered();

    QString mNotice;
    QString mSoundProblem;
    // Where raising means remapping: after losing the focus while unanswered, it comes back.
    QTimer mRemapTimer;
    QTimer mRemapEvery;
    QElapsedTimer mLastRemap;
    bool mUnloading = false;
    bool mSessionEnding = false;
};

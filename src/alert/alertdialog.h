#pragma once

#include "alert/snoozetimedialog.h"

#include <QDialog>
#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>
#include <QTime>
#include <QTimer>

#include <functional>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QWindow;
struct Platform;

// The alert shown when a reminder falls due. Its two buttons are its answers; AlertPresenter
// creates one for every alarm, shows it with open() and destroys it once it is answered.
class AlertDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AlertDialog(Platform &platform, QWidget *parent = nullptr);

    // Where raising means remapping, an alert that has lost the focus or is no longer drawn comes
    // back this long after, not more often than every two seconds; one still neither focused nor
    // drawn is looked at again every ten seconds while it stays unanswered.
    static constexpr int kRemapDelayMs = 300;
    static constexpr int kRemapMinIntervalMs = 2000;
    static constexpr int kRemapEveryMs = 10000;
    ~AlertDialog() override;

    QPlainTextEdit *messageView = nullptr;
    QPushButton *snoozeButton = nullptr; // "Snooze"
    QPushButton *stopButton = nullptr; // "Stop"
    // Beside "Snooze": other lengths, until tomorrow, or until a time of the user's.
    QToolButton *snoozeMenuButton = nullptr;
    QMenu *snoozeMenu = nullptr;
    // One line under the message when there is something to say about the alarm itself (it
    // rings late, it cannot be heard); hidden otherwise.
    QLabel *noticeLabel = nullptr;

    // Shows the reminder's message, which is also what a screen reader reads out first.
    void setMessage(const QString &message);
    void setNotice(const QString &notice);
    // Why the alarm cannot be heard, under the notice; empty once it can.
    void setSoundProblem(const QString &problem);
    void setUpWindow();
    // The window it belongs to, which takes no input while the alert is open, and whether that
    // window is on screen. Where raising means remapping, the alert is its transient (placed over
    // it, kept above it) only while it is shown: a compositor hides the transient of a minimised
    // window with it. Apart, it still keeps every other window of the program from input.
    void setOwner(QWindow *owner, std::function<bool()> ownerShown);
    // The owner was shown, hidden or minimised: the ties follow, by a remap where they change.
    void followOwner();
    bool isTiedToOwner() const;
    // Whether the window system draws it; what the compositor tells through Qt's expose events.
    void exposureChanged(bool exposed);
    // Shows the alert, modal to its owner, and returns at once; snoozed() or stopped() follows.
    void present();
    // Brings it to the top and gives it the focus, by remapping it where that is the only way.
    void comeToFront();
    // What it does every kRemapEveryMs while unanswered where raising means remapping: back on
    // top if it is not focused or not drawn.
    void lookAgain();
    void snooze();
    void stop();
    void snoozeFor(int seconds);
    void snoozeUntil(const QDateTime &end);
    // The time of day "Until tomorrow" snoozes to.
    void setTomorrowTime(const QTime &time);
    QTime tomorrowTime() const { return mTomorrowTime; }
    void snoozeUntilTomorrow();
    void openSnoozeMenu();
    // "Other time…": the dialog that asks for the moment; it answers the alert once accepted.
    void chooseOtherTime();
    SnoozeTimeDialog *otherTimeDialog() const { return mOtherTime; }

    // "5 minutes", "1 hour": an interval as the menu and the notification name it.
    static QString intervalCaption(int seconds);
    static QString tomorrowCaption(const QTime &time);

    // Escape and the window manager's close: ignored while the program runs.
    void reject() override;

signals:
    void snoozed();
    void stopped();
    // Snoozed by a choice of the menu: for a length, or until a moment.
    void snoozedFor(int seconds);
    void snoozedUntil(const QDateTime &end);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool unload();
    void buildSnoozeMenu();
    void comeBack();
    bool closeAllowed() const;

    Platform &mPlatform;
    void showNotices();
    void remapIfCovered();
    bool needsRemap() const;
    bool wantsTies() const;
    void applyTies();
    void remap();

    QString mNotice;
    QTime mTomorrowTime;
    QAction *mTomorrowAction = nullptr;
    QPointer<SnoozeTimeDialog> mOtherTime;
    QString mSoundProblem;
    // Where raising means remapping: after losing the focus while unanswered, it comes back.
    QTimer mRemapTimer;
    QTimer mRemapEvery;
    QElapsedTimer mLastRemap;
    QWindow *mOwner = nullptr;
    std::function<bool()> mOwnerShown;
    bool mExposed = true;
    // Maps since it last had the focus.
    int mMapsUnfocused = 0;
    bool mUnloading = false;
    bool mSessionEnding = false;
};

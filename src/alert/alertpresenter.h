#pragma once

#include "platform/notifications.h"

#include <QDateTime>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class AlertDialog;
class QWidget;
struct Platform;

// Shows a ringing alarm as an alert window above its owner, the main window, and as a desktop
// notification with the same two answers; whichever is answered first closes the other. Several
// can be open at once, each answered by itself.
class AlertPresenter : public QObject
{
    Q_OBJECT
public:
    AlertPresenter(Platform &platform, QWidget &owner, std::function<bool()> ownerShown);
    ~AlertPresenter() override;

    // Opens the alert the alarm cycle numbers `alert`, and returns at once. "Until tomorrow"
    // snoozes to the time of day the alarm was due at (when known), the time it rings at else.
    void show(int alert, const QString &message, const QString &notice, const QDateTime &due = {});
    // Builds the next window ahead, so that when an alarm's second comes only showing it remains.
    void prepare();
    bool isOpen() const { return !mOpen.empty(); }
    // The alert opened last; null when none is open.
    AlertDialog *newest() const { return mOpen.empty() ? nullptr : mOpen.back().window; }
    // The tray's answers: every open alert at once.
    void answerAll(bool snooze);
    // The owner was shown, hidden or minimised, or came forward: the alerts follow.
    void followOwner();
    void comeToFront();
    // Why the alarm cannot be heard, on every open alert and its notification; empty once it can.
    void setSoundProblem(const QString &problem);

signals:
    void snoozed(int alert);
    void stopped(int alert);
    // Snoozed by a choice of the alert's menu or the notification's further actions.
    void snoozedFor(int alert, int seconds);
    void snoozedUntil(int alert, const QDateTime &end);
    // An alert opened or closed.
    void openChanged();

private:
    struct Open
    {
        int alert = 0;
        AlertDialog *window = nullptr;
        Notifications::Notification note;
        // 0 until the desktop has it.
        int handle = 0;
    };
    std::unique_ptr<AlertDialog> makeWindow();
    void answered(int alert, const std::function<void()> &answer);
    Open *find(const std::function<bool(const Open &)> &which);
    Notifications::Notification withSoundProblem(const Open &open) const;

    Platform &mPlatform;
    QWidget &mOwner;
    std::function<bool()> mOwnerShown;
    std::unique_ptr<AlertDialog> mNext;
    std::vector<Open> mOpen;
    QString mSoundProblem;
};

#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// The desktop's notifications: shown above every window by the desktop itself, on X11 and
// Wayland alike, with buttons of their own. A desktop without the service shows nothing, and
// the program goes on without a word.
class Notifications : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    struct Notification
    {
        QString title;
        QString body;
        // Pairs of an action's key and its button text.
        QStringList actions;
        // Urgent and resident: stays until answered or closed.
        bool urgent = false;
        // Further pairs, the most wanted first: as many as the desktop has room for.
        QStringList moreActions;
    };

    // Sends the notification; the handle names it below. Never waits for the desktop.
    virtual int show(const Notification &notification) = 0;
    // Shows new contents in its place, if it is still there.
    virtual void update(int handle, const Notification &notification) = 0;
    // Takes it off the screen; nothing happens for one already gone.
    virtual void close(int handle) = 0;
    // True when the desktop has a notification service (running, or started on demand).
    virtual bool isServed() const = 0;

signals:
    // The user chose one of the notification's actions.
    void actionInvoked(int handle, const QString &action);
    // The desktop's notification service came or went: isServed() may say otherwise now.
    void servedChanged();
};

#pragma once

#include <QString>
#include <QUrl>

class SettingsStore;

// The CalDAV account the reminders sync with: the calendar collection and the user name, kept in
// the settings; the password is in the desktop's secret store, never here.
struct SyncAccount
{
    QUrl collection;
    QString user;
    // How often the program syncs unattended.
    int minutes = 5;

    bool isSet() const { return !collection.isEmpty(); }

    static SyncAccount read(const SettingsStore &settings);
    void write(SettingsStore &settings) const;
    // Stops syncing: the account is forgotten, the reminders stay.
    static void clear(SettingsStore &settings);

    // Why a URL cannot be synced with ("Only https:// addresses ..."), or empty when it can: it
    // must be https, or plain http on the loopback address.
    static QString urlProblem(const QUrl &url);
    // The secret store's key for the password of this account.
    QString secretKey() const;
};

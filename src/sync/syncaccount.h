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

    // An address saved with a password in it (by an older version) gives it in addressPassword;
    // the account's address never holds one.
    static SyncAccount read(const SettingsStore &settings, QString *addressPassword = nullptr);
    // The address is written without a user name or password in it.
    void write(SettingsStore &settings) const;
    // Stops syncing: the account is forgotten, the reminders stay.
    static void clear(SettingsStore &settings);

    // Why a URL cannot be synced with ("Only https:// addresses ..."), or empty when it can: it
    // must be https, or plain http on the loopback address.
    static QString urlProblem(const QUrl &url);
    // Takes a user name and password written into the address ("https://me:pw@host/") out of it:
    // the name into user, the password returned.
    static QString takeCredentials(QUrl &address, QString &user);
    // The secret store's key for the password of this account.
    QString secretKey() const;
};

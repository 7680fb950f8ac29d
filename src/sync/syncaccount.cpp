/*
 * Keeps the sync account's collection address, user name and interval in a SettingsStore and
 * judges whether an address may be synced with. When the account is read, any user name or
 * password written into the stored address is moved out of it by takeCredentials, so the returned
 * account's address never carries them.
 */
#include "sync/syncaccount.h"

#include "platform/settingsstore.h"

#include <QHostAddress>

namespace {
using SettingsKeys::SyncCollection;
using SettingsKeys::SyncMinutes;
using SettingsKeys::SyncUser;
constexpr int kDefaultMinutes = 5;
} // namespace

SyncAccount SyncAccount::read(const SettingsStore &settings, QString *addressPassword)
{
    SyncAccount account;
    account.collection = QUrl(settings.read(SyncCollection, QString()));
    account.user = settings.read(SyncUser, QString());
    const QString password = takeCredentials(account.collection, account.user);
    if (addressPassword)
        *addressPassword = password;
    bool ok = false;
    // An unparsable, zero or negative value falls back to 5: "0" or "abc" both give 5 minutes.
    const int minutes = settings.read(SyncMinutes, QString::number(kDefaultMinutes)).toInt(&ok);
    account.minutes = ok && minutes >= 1 ? minutes : kDefaultMinutes;
    return account;
}

void SyncAccount::write(SettingsStore &settings) const
{
    // Drops any user name or password from the address before it is stored.
    settings.write(SyncCollection, collection.adjusted(QUrl::RemoveUserInfo).toString());
    settings.write(SyncUser, user);
    settings.write(SyncMinutes, QString::number(minutes));
}

void SyncAccount::clear(SettingsStore &settings)
{
    // The interval is left as it was, so an account set up later keeps it.
    settings.write(SyncCollection, QString());
    settings.write(SyncUser, QString());
}

QString SyncAccount::urlProblem(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("\"%1\" is not a web address, e.g. https://example.com/calendars/me/reminders/")
            .arg(url.toString(QUrl::RemovePassword));
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return QString();
    if (scheme != QLatin1String("http"))
        return QStringLiteral("Only https:// addresses can be synced with, not %1://.").arg(scheme);
    // Plain http sends the password readable by anyone on the way; only this computer is safe.
    const QString host = url.host().toLower();
    const QHostAddress address(host);
    if (host == QLatin1String("localhost") || (!address.isNull() && address.isLoopback()))
        return QString();
    return QStringLiteral("Plain http:// is only used on this computer (localhost); use https:// for %1.").arg(host);
}

QString SyncAccount::takeCredentials(QUrl &address, QString &user)
{
    if (address.userInfo().isEmpty())
        return QString();
    // An address with only a password keeps the user name already given.
    if (!address.userName().isEmpty())
        user = address.userName(QUrl::FullyDecoded);
    const QString password = address.password(QUrl::FullyDecoded);
    // The caller's URL is changed in place: in read, account.collection loses both.
    address.setUserInfo(QString());
    // Without a user name no password is ever sent.
    return user.isEmpty() ? QString() : password;
}

QString SyncAccount::secretKey() const
{
    return QStringLiteral("%1@%2").arg(user, collection.toString());
}

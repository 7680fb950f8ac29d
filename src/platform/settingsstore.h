#pragma once

#include <QString>

#include <map>
#include <memory>

class QSettings;

// Per-user text values of application "Kestrum", section "Vantrel".
class SettingsStore
{
public:
    virtual ~SettingsStore() = default;
    virtual QString read(const QString &key, const QString &defaultValue) const = 0;
    virtual void write(const QString &key, const QString &value) = 0;
};

class QtSettingsStore final : public SettingsStore
{
public:
    // The user's own store; a file path instead for tests and benchmarks.
    QtSettingsStore();
    explicit QtSettingsStore(const QString &iniFile);
    ~QtSettingsStore() override;

    QString read(const QString &key, const QString &defaultValue) const override;
    void write(const QString &key, const QString &value) override;
    QString fileName() const;

private:
    std::unique_ptr<QSettings> mSettings;
};

// The keys read beside the preferences (platform/preferences.h, which holds the user's own).
namespace SettingsKeys {
// The row of the snooze interval list.
inline const QString OftenIndex = QStringLiteral("OftenIndex");
// The moment up to which alarms have been dealt with (UTC, ISO 8601): what falls due after it
// while the program is not running rings at its next start.
inline const QString HandledUntil = QStringLiteral("HandledUntil");
// The alarms that ring again at the next start: alerts not answered, missed reminders not rung
// and snoozes still waiting when the program ended (compact JSON, see schedule/waitingalarms.h).
inline const QString WaitingAlarms = QStringLiteral("WaitingAlarms");
// The CalDAV account: the calendar collection's address, the user name and the minutes between
// rounds. The password is in the secret store, never here.
inline const QString SyncCollection = QStringLiteral("SyncCollection");
inline const QString SyncUser = QStringLiteral("SyncUser");
inline const QString SyncMinutes = QStringLiteral("SyncMinutes");
} // namespace SettingsKeys

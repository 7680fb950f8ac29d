#pragma once

#include <QString>

class SettingsStore;

// The user's preferences, typed, over the settings: the one place that knows their keys and
// values. Both are those of every earlier version's file, which is why start at login is
// "Windows Startup"; each is written at the moment the user changes it.
class Preferences
{
public:
    explicit Preferences(SettingsStore &settings) : mSettings(settings) {}

    // The alarm sound file; fallback while none is stored.
    QString alarmFile(const QString &fallback) const;
    void setAlarmFile(const QString &file);
    // The row of the snooze interval list, 1 to rows; 1 when what is stored is none of them.
    int snoozeRow(int rows) const;
    void setSnoozeRow(int row);
    bool startAtLogin() const;
    void setStartAtLogin(bool on);
    bool startHidden() const;
    void setStartHidden(bool on);
    // Until the user ticks "Hide this at next startup".
    bool showSplashAgain() const;
    void setShowSplashAgain(bool show);

private:
    bool isOn(const QString &key) const;
    void setOn(const QString &key, bool on);

    SettingsStore &mSettings;
};

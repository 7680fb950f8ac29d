/*
 * Maps each preference to its settings key and stored text. Reads fall back to a default and
 * writes go straight to the SettingsStore. Switches are stored as the words On and Off, the splash
 * flag as 0 or 1, and the snooze row as a number.
 */
#include "platform/preferences.h"

#include "platform/settingsstore.h"

namespace {
const QString AlarmKey = QStringLiteral("Alarm");
const QString StartAtLoginKey = QStringLiteral("Windows Startup");
const QString StartHiddenKey = QStringLiteral("Minimized");
const QString ShowSplashKey = QStringLiteral("ShowAgain");
const QString On = QStringLiteral("On");
const QString Off = QStringLiteral("Off");
} // namespace

QString Preferences::alarmFile(const QString &fallback) const
{
    return mSettings.read(AlarmKey, fallback);
}

void Preferences::setAlarmFile(const QString &file)
{
    mSettings.write(AlarmKey, file);
}

int Preferences::snoozeRow(int rows) const
{
    bool isNumber = false;
    // toShort rejects text outside 16 bits. With rows 5, a stored " 3 " gives 3, while "9", "0" or
    // "x" give 1.
    const int row = mSettings.read(SettingsKeys::OftenIndex, QStringLiteral("1")).trimmed().toShort(&isNumber);
    return isNumber && row >= 1 && row <= rows ? row : 1;
}

void Preferences::setSnoozeRow(int row)
{
    mSettings.write(SettingsKeys::OftenIndex, QString::number(row));
}

bool Preferences::isOn(const QString &key) const
{
    // Compared exactly: anything but "On" is off.
    return mSettings.read(key, Off) == On;
}

void Preferences::setOn(const QString &key, bool on)
{
    mSettings.write(key, on ? On : Off);
}

bool Preferences::startAtLogin() const
{
    return isOn(StartAtLoginKey);
}

void Preferences::setStartAtLogin(bool on)
{
    setOn(StartAtLoginKey, on);
}

bool Preferences::startHidden() const
{
    return isOn(StartHiddenKey);
}

void Preferences::setStartHidden(bool on)
{
    setOn(StartHiddenKey, on);
}

bool Preferences::showSplashAgain() const
{
    // 0, nothing at all, or text that is not a number: the user never turned it off.
    bool isNumber = false;
    const double value = mSettings.read(ShowSplashKey, QStringLiteral("0")).trimmed().toDouble(&isNumber);
    // Any nonzero number, such as "1" or "2.5", hides the splash.
    return !isNumber || value == 0;
}

void Preferences::setShowSplashAgain(bool show)
{
    // Inverted on purpose: 0 means show, which is how showSplashAgain reads it back.
    mSettings.write(ShowSplashKey, show ? QStringLiteral("0") : QStringLiteral("1"));
}

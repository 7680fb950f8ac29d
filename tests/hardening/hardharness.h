#pragma once

#include "fakes/fakeautostart.h"
#include "fakes/fakewallclockalarm.h"
#include "fakes/fakeclock.h"
#include "fakes/fakecomputerwake.h"
#include "fakes/fakefiledialog.h"
#include "fakes/fakemediaplayer.h"
#include "fakes/fakemessageboxes.h"
#include "fakes/fakenotifications.h"
#include "fakes/rawdatabase.h"
#include "fakes/fakerandomsource.h"
#include "fakes/fakesecretstore.h"
#include "fakes/fakesettingsstore.h"
#include "fakes/fakeshell.h"
#include "fakes/fakeskinengine.h"
#include "fakes/faketrayicon.h"
#include "fakes/fakewindowplacement.h"
#include "mainwindow/mainwindow.h"
#include "platform/datetext.h"
#include "platform/errorreport.h"
#include "platform/filesystem.h"
#include "platform/platform.h"
#include "platform/settingsstore.h"
#include "platform/skinengine.h"
#include "splash/splash.h"
#include "store/reminderdatabase.h"
#include "store/reminderstore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// A monotonic clock that runs a second ahead at every look, so a splash wait ends at once;
// it tells whether anybody waited on it.
class LeapingClock final : public MonotonicClock
{
public:
    qint64 msecs() const override
    {
        ++looks;
        return mNow += 1000;
    }
    mutable int looks = 0;

private:
    mutable qint64 mNow = 0;
};

// A main window over a temporary program folder with a real database, as the hardening tests
// need it: the store gives up on another process's lock after a short wait, and the settings
// and the skin can be the real ones over files the test writes.
struct HardHarness
{
    static constexpr int BusyTimeoutMs = 200;

    explicit HardHarness(bool withDatabase = true) : files(folder.path(), folder.filePath(QStringLiteral("vantrel")))
    {
        if (withDatabase)
            CreateReminderDatabase(databasePath());
    }

    QString databasePath() const { return files.besideProgram(QStringLiteral("dbReminders.mdb")); }
    QString settingsPath() const { return folder.filePath(QStringLiteral("config/Kestrum.ini")); }

    // A file beside the program with these bytes; folders on the way are made.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = files.besideProgram(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // The real settings store over a file holding exactly these bytes.
    void useSettingsFile(const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(settingsPath()).absolutePath());
        QFile file(settingsPath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            qFatal("cannot write the settings file");
        file.close();
        useSettingsAt(settingsPath());
    }
    void useSettingsAt(const QString &path) { iniSettings = std::make_unique<QtSettingsStore>(path); }
    SettingsStore &settings() { return iniSettings ? static_cast<SettingsStore &>(*iniSettings) : fakeSettings; }

    MainWindow &make()
    {
        platform.emplace(Platform{clock, dates, settings(), messages, shell, placement,
                                  realSkin ? static_cast<SkinEngine &>(styleSheetSkin) : fakeSkin, files, random,
                                  player, fileDialog, tray, autostart, wake, notifications, secrets, computerWake});
        form = std::make_unique<MainWindow>(*platform);
        form->store().setBusyTimeout(BusyTimeoutMs);
        form->endProgram = [this] { ++ended; };
        // The splash waits on a clock that leaps, so a picture that shows costs no time.
        delete form->splash;
        form->splash = new Splash(settings(), files, placement, nullptr, splashClock);
        form->splash->setPollMs(1);
        return *form;
    }
    MainWindow &load()
    {
        make();
        loaded = form->load();
        return *form;
    }
    bool splashShown() const { return splashClock->looks > 0; }

    void addReminder(int option, const QDate &date, const QTime &time, const QString &message,
                     const QString &weekdays = QString())
    {
        ReminderStore store;
        store.open(databasePath());
        store.add(Reminder{0, Repetition(option), date, time, message, weekdays, {}});
    }
    // Every row as stored, in key order, read by a connection of its own.
    QStringList table()
    {
        return RawDatabase(databasePath())
            .rows(QStringLiteral(
                "select ID, [Option], StartDate, StartTime, Reminder, Weekdays from tblReminders order by ID"));
    }
    int rows() const { return form->reminderList().rowCount(); }
    QStringList listMessages() const
    {
        QStringList messagesShown;
        for (int row = 0; row < rows(); ++row)
            messagesShown << form->reminderList().row(row)[ReminderListModel::Message];
        return messagesShown;
    }
    // The application errors shown so far.
    QList<FakeMessageBoxes::Box> errors() const
    {
        QList<FakeMessageBoxes::Box> found;
        for (const FakeMessageBoxes::Box &box : messages.boxes)
            if (box.title == ErrorReporting::Title)
                found << box;
        return found;
    }

    QTemporaryDir folder;
    FakeClock clock;
    DateText dates{QLocale(QLocale::English, QLocale::UnitedStates)};
    FakeSettingsStore fakeSettings;
    std::unique_ptr<QtSettingsStore> iniSettings;
    FakeMessageBoxes messages;
    FakeShell shell;
    FakeWindowPlacement placement;
    FakeSkinEngine fakeSkin;
    StyleSheetSkinEngine styleSheetSkin;
    bool realSkin = false;
    RealFileSystem files;
    FakeRandomSource random;
    FakeMediaPlayer player;
    FakeFileDialog fileDialog;
    FakeTrayIcon tray;
    FakeAutostart autostart;
    FakeWallClockAlarm wake;
    FakeNotifications notifications;
    FakeSecretStore secrets;
    FakeComputerWake computerWake;
    std::optional<Platform> platform;
    std::shared_ptr<LeapingClock> splashClock = std::make_shared<LeapingClock>();
    std::unique_ptr<MainWindow> form;
    bool loaded = false;
    int ended = 0;
};

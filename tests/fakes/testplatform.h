/*
 * Builds every service the program's Platform needs: fakes, except for the date text and a real
 * file system rooted in a temporary folder, which holds a new reminder database unless the test
 * asks for none. The order in which the members are declared matters. Members are built in that
 * order, so folder exists before files and dates use its path. The platform is declared last
 * because it takes references to all the others.
 */
#pragma once

#include "fakes/fakeautostart.h"
#include "fakes/fakewallclockalarm.h"
#include "fakes/fakeclock.h"
#include "fakes/fakecomputerwake.h"
#include "fakes/fakefiledialog.h"
#include "fakes/fakemediaplayer.h"
#include "fakes/fakemessageboxes.h"
#include "fakes/fakenotifications.h"
#include "fakes/fakerandomsource.h"
#include "fakes/fakesecretstore.h"
#include "fakes/fakesettingsstore.h"
#include "fakes/fakeshell.h"
#include "fakes/fakeskinengine.h"
#include "fakes/faketrayicon.h"
#include "fakes/fakewindowplacement.h"
#include "platform/datetext.h"
#include "platform/filesystem.h"
#include "platform/platform.h"
#include "store/reminderdatabase.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

// Every platform service faked, around a temporary program folder holding a real, empty
// reminder database (unless the test asks for none).
struct TestPlatform
{
    // Dates are written for the given locale, which is English (United States) unless a test picks
    // another.
    explicit TestPlatform(bool withDatabase = true,
                          const QLocale &locale = QLocale(QLocale::English, QLocale::UnitedStates))
        : dates(locale),
          files(folder.path(), folder.filePath(QStringLiteral("vantrel")))
    {
        if (withDatabase)
            CreateReminderDatabase(databasePath());
    }

    QString databasePath() const { return files.besideProgram(QStringLiteral("dbReminders.mdb")); }

    // Puts a cursor file beside the program: a real picture, or bytes that are none.
    void writeCursorFile(bool readable)
    {
        QFile file(files.besideProgram(QStringLiteral("HAND-M.CUR")));
        // When the file cannot be opened, nothing is written and the program finds no cursor file.
        if (!file.open(QIODevice::WriteOnly))
            return;
        if (readable) {
            // A 32x32 black PNG: the bytes decode as a picture although the file name ends in CUR.
            QImage image(32, 32, QImage::Format_ARGB32);
            image.fill(Qt::black);
            image.save(&file, "PNG");
        } else {
            file.write("not a cursor at all");
        }
    }

    // By default it is removed when destroyed, taking the database and any written files with it;
    // as the first member, it goes last.
    QTemporaryDir folder;
    FakeClock clock;
    DateText dates;
    FakeSettingsStore settings;
    FakeMessageBoxes messages;
    FakeShell shell;
    FakeWindowPlacement placement;
    FakeSkinEngine skin;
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
    Platform platform{clock,  dates,      settings, messages,  shell, placement,     skin,    files,       random,
                      player, fileDialog, tray,     autostart, wake,  notifications, secrets, computerWake};
};

/*
 * Builds a Platform from one instance of each service, all fakes except the file system, which is
 * real and rooted in a temporary folder that is removed when the struct goes. Members are
 * initialised in declaration order, which is why folder is declared before files (built from its
 * path) and platform is declared last, after every service it is given. A test may call
 * writeCursorFile before constructing a window so that the window finds a cursor file beside the
 * program.
 */
#pragma once

// A Platform for the window tests: every service faked, the program folder a temporary one.

#include "fakes/fakeclock.h"
#include "fakes/fakedatabaseengine.h"
#include "fakes/fakefiledialog.h"
#include "fakes/fakemediaplayer.h"
#include "fakes/fakemessageboxes.h"
#include "fakes/fakenotificationarea.h"
#include "fakes/fakerandomsource.h"
#include "fakes/fakerunkey.h"
#include "fakes/fakesettingsstore.h"
#include "fakes/fakeshell.h"
#include "fakes/fakeskinengine.h"
#include "fakes/fakewindowplacement.h"
#include "platform/datetext.h"
#include "platform/filesystem.h"
#include "platform/platform.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace windowtest {

struct TestPlatform
{
    // The default C locale keeps the date text the same on any machine the tests run on.
    explicit TestPlatform(const QLocale &locale = QLocale::c())
        : dates(locale), files(folder.path())
    {
    }

    // Puts a cursor file beside the program: a real picture, or bytes that are none.
    void writeCursorFile(bool readable)
    {
        QFile file(files.besideProgram(QStringLiteral("HAND-M.CUR")));
        // If the file cannot be opened, nothing is written and the test sees no cursor file.
        if (!file.open(QIODevice::WriteOnly))
            return;
        if (readable) {
            // The bytes are PNG under a .CUR name; the handPointer test expects this file to count
            // as a picture.
            QImage image(32, 32, QImage::Format_ARGB32);
            image.fill(Qt::black);
            image.save(&file, "PNG");
        } else {
            // Text that forms no image, for the unreadable case.
            file.write("not a cursor at all");
        }
    }

    // Declared first: files is constructed from its path.
    QTemporaryDir folder;
    FakeClock clock;
    DateText dates;
    FakeDatabaseEngine database;
    FakeSettingsStore settings;
    FakeMessageBoxes messages;
    FakeShell shell;
    FakeWindowPlacement placement;
    FakeSkinEngine skin;
    RealFileSystem files;
    FakeRandomSource random;
    FakeMediaPlayer player;
    FakeFileDialog fileDialog;
    FakeNotificationArea tray;
    FakeRunKey runKey;
    // Last, so each service it is built from already exists.
    Platform platform{clock, dates, database, settings, messages, shell, placement, skin,
                      files, random, player, fileDialog, tray, runKey};
};

} // namespace windowtest

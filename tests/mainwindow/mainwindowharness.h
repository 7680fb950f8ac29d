#pragma once

#include "fakes/rawdatabase.h"
#include "fakes/testplatform.h"
#include "mainwindow/mainwindow.h"
#include "store/reminderstore.h"

#include <memory>

// A main window over a test platform, loaded unless the test wants to set the stage first.
struct Harness
{
    explicit Harness(bool withDatabase = true) : tp(withDatabase) {}

    MainWindow &make()
    {
        form = std::make_unique<MainWindow>(tp.platform);
        // Another process's lock is given up on soon.
        form->store().setBusyTimeout(50);
        form->endProgram = [this] { ++ended; };
        return *form;
    }
    MainWindow &load()
    {
        make();
        loaded = form->load();
        return *form;
    }
    qint64 addReminder(int option, const QDate &date, const QTime &time, const QString &message,
                       const QString &weekdays = QString())
    {
        ReminderStore store;
        store.open(tp.databasePath());
        return store.add(Reminder{0, Repetition(option), date, time, message, weekdays, {}});
    }
    // A row written behind the program's back, e.g. with a repetition code it never writes.
    void execRaw(const QString &sql) { RawDatabase(tp.databasePath()).exec(sql); }
    qint64 countInDatabase()
    {
        return RawDatabase(tp.databasePath()).value(QStringLiteral("select count(*) from tblReminders")).toLongLong();
    }
    int rows() const { return form->reminderList().rowCount(); }
    QString cell(int row, int column) const { return form->reminderList().row(row)[std::size_t(column)]; }
    qint64 id(int row) const { return form->reminderList().reminder(row).id; }

    TestPlatform tp;
    std::unique_ptr<MainWindow> form;
    bool loaded = false;
    int ended = 0;
};

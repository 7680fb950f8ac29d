#pragma once

#include "fakes/testplatform.h"
#include "mainwindow/form1.h"
#include "store/connection.h"
#include "store/statements.h"

#include <memory>

// A main window over a test platform, loaded unless the test wants to set the stage first.
struct Harness
{
    explicit Harness(bool withDatabase = true) : tp(withDatabase) {}

    Form1 &make()
    {
        form = std::make_unique<Form1>(tp.platform);
        form->endProgram = [this] { ++ended; };
        return *form;
    }
    Form1 &load()
    {
        make();
        loaded = form->Form_Load();
        return *form;
    }
    void addReminder(int option, const QDate &date, const QTime &time, const QString &message,
                     const QString &weekdays = QString())
    {
        SqliteEngine engine;
        Connection conn(engine);
        conn.Open(ConnectionText(tp.databasePath()));
        conn.Execute(Statements::Insert(option, date, time, message, weekdays));
    }
    // A row written behind the program's back, e.g. with a repetition code it never writes.
    void execRaw(const QString &sql)
    {
        SqliteEngine engine;
        engine.open(tp.databasePath())->execute(sql);
    }
    qint64 countInDatabase()
    {
        SqliteEngine engine;
        return engine.open(tp.databasePath())->query(QStringLiteral("select count(*) from tblReminders")).rows.at(0).at(0).toLongLong();
    }
    int rows() const { return form->reminderList().rowCount(); }
    QString cell(int row, int column) const { return form->reminderList().row(row)[std::size_t(column)]; }

    TestPlatform tp;
    std::unique_ptr<Form1> form;
    bool loaded = false;
    int ended = 0;
};

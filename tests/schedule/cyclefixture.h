#pragma once

// A scheduler on a fake clock, a real SQLite reminder file and fakes for everything the user
// sees or hears, for the tests of the alarm cycle.

#include "fakes/fakeclock.h"
#include "fakes/fakewallclockalarm.h"
#include "fakes/fakefiledialog.h"
#include "fakes/fakemediaplayer.h"
#include "fakes/fakemessageboxes.h"
#include "fakes/rawdatabase.h"
#include "fakes/fakesettingsstore.h"
#include "platform/filesystem.h"
#include "schedule/alarmcycle.h"
#include "schedule/alarmview.h"
#include "store/reminderdatabase.h"
#include "store/reminderstore.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

// Records what the main window would show, and answers each alert as the user would: onAlert
// sets reply (true for Snooze); an alert left without one stays open until answer().
class FakeAlarmView final : public AlarmView
{
public:
    void setCountdownCaption(const QString &caption, const QDateTime &) override
    {
        if (failCaption)
            throw std::runtime_error("caption refused");
        this->caption = caption;
    }
    void setSnoozeProgressMaximum(int maximum) override { barMaximum = maximum; }
    void setSnoozeProgressValue(int value) override { barValue = value; }
    int selectedSnoozeRow() const override { return row; }
    int selectedSnoozeSeconds() const override { return rowSeconds; }
    QString alarmFile() const override { return file; }
    void showAlert(int alert, const QString &message, const QString &notice) override
    {
        alerts << message;
        notices << notice;
        open << alert;
        if (journal)
            *journal << QStringLiteral("alert %1").arg(message);
        reply.reset();
        if (onAlert)
            onAlert(message);
        if (reply)
            answer(alert, *std::exchange(reply, std::nullopt));
    }
    void answer(int alert, bool snooze)
    {
        open.removeOne(alert);
        answered(alert, snooze);
    }

    QString caption;
    QStringList notices;
    int barMaximum = 0;
    int barValue = 0;
    int row = 1;
    int rowSeconds = 300;
    QString file;
    QStringList alerts;
    QList<int> open;
    std::optional<bool> reply;
    bool failCaption = false;
    QStringList *journal = nullptr;
    std::function<void(const QString &)> onAlert;
    std::function<void(int, bool)> answered;
};

// A reminder file made afresh in a temporary folder, reached the way the program does.
class ReminderFile
{
public:
    ReminderFile()
    {
        path = dir.filePath(QStringLiteral("dbReminders.mdb"));
        CreateReminderDatabase(path);
        store.open(path);
    }

    void add(Repetition repetition, const QDateTime &start, const QString &message, const QString &weekdays = QString())
    {
        addCode(int(repetition), start, message, weekdays);
    }
    void addCode(int code, const QDateTime &start, const QString &message, const QString &weekdays = QString())
    {
        store.add(Reminder{0, Repetition(code), start.date(), start.time(), message, weekdays, {}});
    }

    // Another process holds the file locked, so every reading fails, until allowReads().
    void refuseReads()
    {
        mLock = std::make_unique<RawDatabase>(path);
        mLock->exec(QStringLiteral("begin exclusive"));
    }
    void allowReads() { mLock.reset(); }

    QTemporaryDir dir;
    QString path;
    // Another process's lock is given up on soon.
    ReminderStore store{50};

private:
    std::unique_ptr<RawDatabase> mLock;
};

struct CycleFixture
{
    CycleFixture(const QDateTime &start = QDateTime(QDate(2026, 12, 7), QTime(10, 0, 0, 2)))
        : clock(start),
          files(folder.path())
    {
        view.file = files.besideProgram(QStringLiteral("chosen.wav"));
        view.journal = &player.calls;
        cycle = std::make_unique<AlarmCycle>(clock, wake, messages, settings, files, player, dialog, db.store, view);
        view.onAlert = [this](const QString &) { view.reply = answers.isEmpty() ? false : answers.takeFirst(); };
        view.answered = [this](int alert, bool snooze) {
            if (snooze)
                cycle->alertSnoozed(alert);
            else
                cycle->alertStopped(alert);
        };
    }

    // Start-up's selection and timer.
    void startUp()
    {
        cycle->selectNextReminder();
        cycle->start();
    }

    // One tick of each timer, at the given moment. A snooze begun by an answer in the
    // countdown's tick counts from the next second.
    void tickAt(const QDateTime &moment)
    {
        clock.set(moment);
        const qsizetype rung = view.alerts.size();
        cycle->countdownTick();
        if (view.alerts.size() == rung)
            cycle->snoozeTick();
    }
    // Ticks just after each whole second, n times.
    void tickSeconds(int n)
    {
        for (int i = 0; i < n; ++i) {
            const QDateTime now = clock.now();
            tickAt(wholeSecond(now).addMSecs(1000 + SecondTimer::kPastBoundaryMs));
        }
    }

    QDateTime at(int h, int m, int s, int ms = SecondTimer::kPastBoundaryMs) const
    {
        return QDateTime(clock.now().date(), QTime(h, m, s, ms));
    }

    QTemporaryDir folder;
    FakeClock clock;
    FakeWallClockAlarm wake;
    FakeMessageBoxes messages;
    FakeSettingsStore settings;
    RealFileSystem files;
    FakeMediaPlayer player;
    FakeFileDialog dialog;
    ReminderFile db;
    FakeAlarmView view;
    // Answers of the simulated user, true for Snooze; Stop once they run out.
    QList<bool> answers;
    std::unique_ptr<AlarmCycle> cycle;
};

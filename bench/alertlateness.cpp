// How late the alert opens after its due second, on the real clock, real timers, the real
// player and a real reminder file; and, out of sight, how soon after the platform reports a
// step of the clock past a due moment. Prints a table of two rows; targets: median < 20 ms,
// max < 100 ms for the first, max < 100 ms for the second.
//
//   QT_QPA_PLATFORM=offscreen alertlateness [reminders] [spacing-seconds]

#include "platform/clock.h"
#include "platform/filesystem.h"
#include "platform/messageboxes.h"
#include "platform/qtfiledialog.h"
#include "platform/sound/qtmediaplayer.h"
#include "platform/settingsstore.h"
#include "platform/wallclockalarm.h"
#include "schedule/alarmcycle.h"
#include "schedule/alarmview.h"
#include "store/reminderdatabase.h"
#include "store/reminderstore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// An error in the run is printed, never shown: nobody is there to close a box.
class PrintedMessages final : public MessageBoxes
{
public:
    MessageAnswer show(const QString &text, MessageIcon, MessageButtons, const QString &title) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
        ++shown;
        return MessageAnswer::Ok;
    }
    int shown = 0;
};

// Records how late each alert opens and closes it at once with "Stop".
class MeasuringView final : public AlarmView
{
public:
    explicit MeasuringView(const QString &sound) : mSound(sound) {}

    void setCountdownCaption(const QString &, const QDateTime &) override {}
    void setSnoozeProgressMaximum(int) override {}
    void setSnoozeProgressValue(int) override {}
    int selectedSnoozeRow() const override { return 1; }
    int selectedSnoozeSeconds() const override { return 300; }
    QString alarmFile() const override { return mSound; }
    void showAlert(int alert, const QString &message, const QString &) override
    {
        lateness.push_back(lateBy(message));
        cycle->alertStopped(alert);
    }

    AlarmCycle *cycle = nullptr;
    // Milliseconds from the alarm's moment to now.
    std::function<double(const QString &message)> lateBy;
    std::vector<double> lateness;

private:
    QString mSound;
};

// Real time moved by an offset the run sets: a step of the computer's clock for this process
// alone.
class SteppedClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime().addMSecs(offsetMs); }
    qint64 offsetMs = 0;
};

// Rings never; the run itself reports the steps of its clock, as the platform would.
class ReportedSteps final : public WallClockAlarm
{
public:
    void arm(const QDateTime &at) override { mAt = at; }
    void disarm() override { mAt = QDateTime(); }
    QDateTime armedFor() const override { return mAt; }
    void report() { emit clockChanged(); }

private:
    QDateTime mAt;
};

struct Figures
{
    std::size_t alerts = 0;
    int missed = 0;
    double min = 0;
    double median = 0;
    double max = 0;
    int errors = 0;
};

Figures figuresOf(std::vector<double> late, int expected, int errors)
{
    std::sort(late.begin(), late.end());
    Figures f;
    f.alerts = late.size();
    f.missed = expected - int(late.size());
    f.errors = errors;
    if (!late.empty()) {
        f.min = late.front();
        f.max = late.back();
        f.median = late.size() % 2 ? late[late.size() / 2] : (late[late.size() / 2 - 1] + late[late.size() / 2]) / 2;
    }
    return f;
}

// A fresh reminder file and the real services one measurement needs beside its clock.
struct Bench
{
    Bench(const QTemporaryDir &dir, const QString &name)
        : settings(dir.filePath(QStringLiteral("settings.ini"))),
          files(dir.path())
    {
        const QString file = dir.filePath(name);
        CreateReminderDatabase(file);
        store.open(file);
    }

    ReminderStore store;
    PrintedMessages messages;
    QtSettingsStore settings;
    RealFileSystem files;
    QtMediaPlayer player;
    QtFileDialog dialog;
    MeasuringView view{QStringLiteral(VANTREL_RESOURCES "/alarm.wav")};
};

// Due seconds a few seconds apart on the real clock; the timers wake the cycle.
Figures onTime(QApplication &app, const QTemporaryDir &dir, int count, int spacing)
{
    Bench b(dir, QStringLiteral("onTime.mdb"));
    ReminderStore &store = b.store;
    MeasuringView &view = b.view;

    // Successive seconds a few seconds apart, the first soon after start.
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime first = now.addMSecs(-now.time().msec()).addSecs(3);
    for (int i = 0; i < count; ++i) {
        const QDateTime due = first.addSecs(qint64(i) * spacing);
        store.add(Reminder{
            0, Repetition::Once, due.date(), due.time(), QStringLiteral("Reminder %1").arg(i + 1), QString(), {}});
    }

    SystemClock clock;
    const std::unique_ptr<WallClockAlarm> wake = WallClockAlarm::create();
    AlarmCycle cycle(clock, *wake, b.messages, b.settings, b.files, b.player, b.dialog, store, view);
    view.cycle = &cycle;
    view.lateBy = [first, spacing](const QString &message) {
        const qint64 index = message.section(QLatin1Char(' '), 1).toLongLong() - 1;
        return double(first.addSecs(index * spacing).msecsTo(QDateTime::currentDateTime()));
    };

    cycle.selectNextReminder();
    cycle.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (int(view.lateness.size()) >= count
            || QDateTime::currentDateTime() > first.addSecs(qint64(count) * spacing + 10))
            app.quit();
    });
    poll.start(100);
    app.exec();
    cycle.shutdown();
    return figuresOf(view.lateness, count, b.messages.shown);
}

// Out of sight with a thousand other reminders: the clock steps past the next due moment and
// the platform says so. The alert should follow the report at once, not at the next wake.
Figures afterClockStep(QApplication &app, const QTemporaryDir &dir, int count)
{
    Bench b(dir, QStringLiteral("clockStep.mdb"));
    ReminderStore &store = b.store;
    MeasuringView &view = b.view;

    // A minute apart, so each step passes one due moment only.
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime first = now.addMSecs(-now.time().msec()).addSecs(60);
    std::vector<Reminder> rows;
    for (int i = 0; i < count; ++i) {
        const QDateTime due = first.addSecs(qint64(i) * 60);
        rows.push_back(Reminder{
            0, Repetition::Once, due.date(), due.time(), QStringLiteral("Reminder %1").arg(i + 1), QString(), {}});
    }
    // The others fall due hours after the last step, whatever their repetition.
    for (int i = 0; i < 1000; ++i) {
        const QDateTime at = now.addSecs(6 * 3600 + i * 13);
        std::array<bool, 7> days{};
        days[std::size_t(i % 7)] = true;
        rows.push_back(Reminder{0,
                                Repetition(i % 3 + 1),
                                at.date().addDays(i % 3 == 0 ? 0 : -(i % 365)),
                                at.time(),
                                QStringLiteral("Other %1").arg(i),
                                i % 3 == 2 ? Weekdays::Text(days) : QString(),
                                {}});
    }
    store.addAll(rows);

    SteppedClock clock;
    ReportedSteps wake;
    AlarmCycle cycle(clock, wake, b.messages, b.settings, b.files, b.player, b.dialog, store, view);
    QElapsedTimer sinceReport;
    view.cycle = &cycle;
    view.lateBy = [&sinceReport](const QString &) { return double(sinceReport.nsecsElapsed()) / 1e6; };

    cycle.selectNextReminder();
    cycle.start();
    cycle.setDisplayed(false);
    int step = 0;
    QTimer steps;
    QObject::connect(&steps, &QTimer::timeout, &app, [&] {
        if (step == count) {
            app.quit();
            return;
        }
        // Half a second past the next due moment.
        const QDateTime due = first.addSecs(qint64(step) * 60);
        clock.offsetMs = QDateTime::currentDateTime().msecsTo(due) + 500;
        ++step;
        sinceReport.start();
        wake.report();
    });
    // Apart, so the player's work for one alert is done before the next.
    steps.start(250);
    app.exec();
    cycle.shutdown();
    return figuresOf(view.lateness, count, b.messages.shown);
}

void printRow(const char *name, const Figures &f, const char *format)
{
    std::printf("| %s | %zu | %d | ", name, f.alerts, f.missed);
    std::printf(format, f.min, f.median, f.max);
    std::printf(" | %d |\n", f.errors);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(20, atoi(argv[1])) : 20;
    const int spacing = argc > 2 ? std::max(1, atoi(argv[2])) : 2;

    QTemporaryDir dir;
    const Figures real = onTime(app, dir, count, spacing);
    const Figures stepped = afterClockStep(app, dir, 20);
    std::printf("| benchmark | alerts | missed | min ms | median ms | max ms | errors |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    printRow("alert lateness", real, "%.0f | %.0f | %.0f");
    printRow("hidden, clock stepped past due: alert after report", stepped, "%.1f | %.1f | %.1f");
    return 0;
}

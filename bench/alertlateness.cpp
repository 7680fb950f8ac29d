// How late the alert opens after its due second, on the real clock, real timers, the real
// player and a real reminder file. Prints one table row; targets: median < 20 ms, max < 100 ms.
//
//   QT_QPA_PLATFORM=offscreen alertlateness [reminders] [spacing-seconds]

#include "platform/clock.h"
#include "platform/filesystem.h"
#include "platform/messageboxes.h"
#include "platform/qtfiledialog.h"
#include "platform/qtmediaplayer.h"
#include "platform/settingsstore.h"
#include "platform/wallclockalarm.h"
#include "schedule/alarmcycle.h"
#include "schedule/alarmview.h"
#include "store/reminderdatabase.h"
#include "store/reminderstore.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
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
    void showAlert(const QString &) override
    {
        lateness.push_back(double(cycle->mNextAlarm.msecsTo(QDateTime::currentDateTime())));
        cycle->snoozeChosen = false;
    }
    void processPendingEvents() override { QCoreApplication::processEvents(); }

    AlarmCycle *cycle = nullptr;
    std::vector<double> lateness;

private:
    QString mSound;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(20, atoi(argv[1])) : 20;
    const int spacing = argc > 2 ? std::max(1, atoi(argv[2])) : 2;

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("dbReminders.mdb"));
    CreateReminderDatabase(file);
    ReminderStore store;
    store.open(file);

    // Successive seconds a few seconds apart, the first soon after start.
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime first = now.addMSecs(-now.time().msec()).addSecs(3);
    for (int i = 0; i < count; ++i) {
        const QDateTime due = first.addSecs(qint64(i) * spacing);
        store.add(
            Reminder{0, Repetition::Once, due.date(), due.time(), QStringLiteral("Reminder %1").arg(i + 1), QString()});
    }

    SystemClock clock;
    PrintedMessages messages;
    QtSettingsStore settings(dir.filePath(QStringLiteral("settings.ini")));
    RealFileSystem files(dir.path());
    QtMediaPlayer player;
    QtFileDialog dialog;
    MeasuringView view(QStringLiteral(VANTREL_RESOURCES "/alarm.wav"));
    const std::unique_ptr<WallClockAlarm> wake = WallClockAlarm::create();
    AlarmCycle cycle(clock, *wake, messages, settings, files, player, dialog, store, view);
    view.cycle = &cycle;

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

    std::vector<double> late = view.lateness;
    std::sort(late.begin(), late.end());
    const double median = late.empty()      ? 0
                          : late.size() % 2 ? late[late.size() / 2]
                                            : (late[late.size() / 2 - 1] + late[late.size() / 2]) / 2;
    const double worst = late.empty() ? 0 : late.back();
    const double best = late.empty() ? 0 : late.front();
    std::printf("| benchmark | alerts | missed | min ms | median ms | max ms | errors |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    std::printf("| alert lateness | %zu | %d | %.0f | %.0f | %.0f | %d |\n", late.size(), count - int(late.size()),
                best, median, worst, messages.shown);
    return 0;
}

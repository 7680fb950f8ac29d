// Times the reading procedures of the main window over large reminder tables, and the
// peak memory of a window with all of them listed.
//   listbench [count ...]          table of select / list times, and the store's own time for
//                                  reading every reminder
//   listbench --memory <count>     peak resident memory with <count> reminders listed
#include "mainwindow/mainwindow.h"
#include "platform/autostart.h"
#include "platform/wallclockalarm.h"
#include "platform/clock.h"
#include "platform/datetext.h"
#include "platform/filedialog.h"
#include "platform/filesystem.h"
#include "platform/mediaplayer.h"
#include "platform/notifications.h"
#include "platform/messageboxes.h"
#include "platform/computerwake.h"
#include "platform/platform.h"
#include "platform/randomsource.h"
#include "platform/secretstore.h"
#include "platform/settingsstore.h"
#include "platform/shell.h"
#include "platform/skinengine.h"
#include "platform/trayicon.h"
#include "platform/windowplacement.h"
#include "store/reminderdatabase.h"
#include "store/reminderstore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

// Nothing may block a measurement: no box, no sound, no dialog.
struct SilentBoxes final : MessageBoxes
{
    // Prints the text on standard error instead of opening a box, and answers Ok so that any
    // caller waiting on an answer goes on.
    MessageAnswer show(const QString &text, MessageIcon, MessageButtons, const QString &) override
    {
        std::fprintf(stderr, "box: %s\n", qPrintable(text));
        return MessageAnswer::Ok;
    }
};
// Accepts every call and does nothing, so no sound plays and no handler it is given is ever called
// back.
struct SilentPlayer final : MediaPlayer
{
    void play(const QString &, Loop, int) override {}
    void stop() override {}
    void setErrorHandler(std::function<void()>) override {}
    void beep() override {}
    void setAudibilityHandler(std::function<void(const QString &)>) override {}
    void checkHeard(std::function<void(const QString &)>) override {}
};
struct NoDialog final : FileDialog
{
    std::optional<QString> openFile(QWidget *, const QString &, const QString &) override { return std::nullopt; }
    std::optional<QString> saveFile(QWidget *, const QString &, const QString &, const QString &) override
    {
        return std::nullopt;
    }
};
// Reports a tray as available but shows nothing.
struct NoTray final : TrayIcon
{
    bool isAvailable() const override { return true; }
    void setIcon(const QIcon &) override {}
    void setToolTip(const QString &) override {}
    void setMenu(const QList<MenuEntry> &) override {}
    void show() override {}
    void hide() override {}
};
// Shows nothing and reports the notification service as not served; every shown notification gets
// the id 0.
struct NoNotifications final : Notifications
{
    int show(const Notification &) override { return 0; }
    void update(int, const Notification &) override {}
    void close(int) override {}
    bool isServed() const override { return false; }
};
struct NoSecrets final : SecretStore
{
    void read(const QString &, Done) override {}
    void write(const QString &, const QString &, Done) override {}
    void remove(const QString &, Done) override {}
};
struct NoAutostart final : Autostart
{
    AutostartResult enable() override { return AutostartResult::done(QString()); }
    AutostartResult disable() override { return AutostartResult::done(QString()); }
    AutostartState isEnabled() const override { return {AutostartResult::done(QString()), false}; }
};

// Creates a reminder database at the file and writes count random reminders into it with one
// addAll call. The fixed seed 42 gives the same table on every run for the same count.
void fill(const QString &file, int count)
{
    CreateReminderDatabase(file);
    ReminderStore store;
    store.open(file);
    std::mt19937 rng(42);
    const QDate today = QDate::currentDate();
    std::vector<Reminder> reminders;
    for (int i = 0; i < count; ++i) {
        // rng() % 730 runs from 0 to 729, so the date lies from 365 days before today to 364 days
        // after.
        const QDate date = today.addDays(int(rng() % 730) - 365);
        std::array<bool, 7> days{};
        // Each weekday is set with a chance of one in three, so a row may have no day set at all.
        for (bool &day : days)
            day = rng() % 3 == 0;
        // Only the repetition values 1 to 3 are made.
        const auto repetition = Repetition(int(rng() % 3) + 1);
        const QTime time(int(rng() % 24), int(rng() % 60), 0);
        reminders.push_back(Reminder{0,
                                     repetition,
                                     date,
                                     time,
                                     QStringLiteral("Reminder %1: water the plants, call Anna").arg(i),
                                     Weekdays::Text(days),
                                     {}});
    }
    store.addAll(reminders);
}

// Bundles the platform services one MainWindow needs, with its files and settings kept in the
// given folder.
struct Program
{
    explicit Program(const QString &folder) : files(folder), settings(folder + QStringLiteral("/settings.ini"))
    {
        settings.write(QStringLiteral("ShowAgain"), QStringLiteral("1"));
    }
    SystemClock clock;
    DateText dates{QLocale(QLocale::English, QLocale::UnitedStates)};
    RealFileSystem files;
    QtSettingsStore settings;
    SilentBoxes messages;
    QtShell shell;
    QtWindowPlacement placement;
    StyleSheetSkinEngine skin;
    StdRandomSource random;
    SilentPlayer player;
    NoDialog dialog;
    NoTray tray;
    NoAutostart autostart;
    std::unique_ptr<WallClockAlarm> wake = WallClockAlarm::create();
    NoNotifications notifications;
    NoSecrets secrets;
    std::unique_ptr<ComputerWake> computerWake = ComputerWake::create(QStringLiteral("/nonexistent"));
    // Declared last so that every member it is built from is constructed before it, since members
    // are initialised in declaration order.
    Platform platform{clock,  dates,  settings, messages,  shell, placement,     skin,    files,        random,
                      player, dialog, tray,     autostart, *wake, notifications, secrets, *computerWake};
};

// Sorts a copy and takes the element at size / 2: with the five rounds main takes, that is index
// 2, the middle of five.
double medianMs(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    // Set unconditionally, overriding any platform in the environment, so no real display is
    // needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();

    // Exactly three arguments, such as listbench --memory 5000, choose the memory run; anything
    // else gives the timing table.
    if (args.size() == 3 && args[1] == QLatin1String("--memory")) {
        QTemporaryDir dir;
        fill(dir.filePath(QStringLiteral("dbReminders.mdb")), args[2].toInt());
        Program program(dir.path());
        MainWindow form(program.platform);
        form.load();
        form.show();
        // Lets the shown window handle its pending events before memory is read.
        QCoreApplication::processEvents();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        // ru_maxrss is in kilobytes on Linux, so dividing by 1024 prints megabytes, after the
        // number of rows listed.
        std::printf("%d %.1f\n", form.reminderList().rowCount(), usage.ru_maxrss / 1024.0);
        return 0;
    }

    QList<int> counts;
    // An argument that is not a number gives 0 reminders.
    for (int i = 1; i < args.size(); ++i)
        counts << args[i].toInt();
    if (counts.isEmpty())
        counts = {1000, 10000, 100000};
    std::printf("%-10s %14s %14s %14s\n", "reminders", "select (ms)", "list (ms)", "store (ms)");
    for (int count : counts) {
        // A fresh folder for each count, so each table and settings file starts empty.
        QTemporaryDir dir;
        fill(dir.filePath(QStringLiteral("dbReminders.mdb")), count);
        Program program(dir.path());
        MainWindow form(program.platform);
        form.load();
        std::vector<double> select, list, read;
        // Five rounds for each count; medianMs keeps the middle one, so one slow round does not
        // move the figure.
        for (int round = 0; round < 5; ++round) {
            QElapsedTimer t;
            t.start();
            form.selectNextReminder();
            select.push_back(t.nsecsElapsed() / 1e6);
            t.restart();
            form.reloadReminders();
            list.push_back(t.nsecsElapsed() / 1e6);
            t.restart();
            // The list is discarded: only the store's own read time is measured, without the
            // window's work.
            form.store().all();
            read.push_back(t.nsecsElapsed() / 1e6);
        }
        std::printf("%-10d %14.1f %14.1f %14.1f\n", count, medianMs(select), medianMs(list), medianMs(read));
    }
    return 0;
}

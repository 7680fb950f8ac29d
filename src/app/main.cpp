#include "cli/commandline.h"
#include "cli/commandrunner.h"
#include "mainwindow/mainwindow.h"
#include "platform/autostart.h"
#include "platform/wallclockalarm.h"
#include "platform/clock.h"
#include "platform/computerwake.h"
#include "platform/datetext.h"
#include "platform/dbusnotifications.h"
#include "platform/filesystem.h"
#include "platform/instanceguard.h"
#include "platform/messageboxes.h"
#include "platform/platform.h"
#include "platform/processsignals.h"
#include "platform/qtfiledialog.h"
#include "platform/qtkeychainsecretstore.h"
#include "platform/qttrayicon.h"
#include "platform/randomsource.h"
#include "platform/settingsstore.h"
#include "platform/shell.h"
#include "platform/skinengine.h"
#include "platform/soundmodule.h"
#include "platform/startuptrace.h"
#include "platform/windowhelpers.h"
#include "platform/windowplacement.h"
#include "schedule/alarmcycle.h"

#include <QApplication>
#include <QTimer>

namespace {
// Late enough for the first paint to have reached the screen.
constexpr int kSoundPreloadDelayMs = 500;
} // namespace

int main(int argc, char *argv[])
{
    // Hang-ups and broken pipes must not end a program that lives in the tray.
    ProcessSignals::keepRunning();
    // A command runs without a display: before any window system is touched.
    if (CommandLine::isCommand(argc, argv))
        return CommandLine::run(argc, argv);
    StartupTrace::mark("main");
    QApplication app(argc, argv);
    StartupTrace::mark("application");
    QApplication::setApplicationName(QStringLiteral("Vantrel"));
    QApplication::setOrganizationName(QStringLiteral("Kestrum"));
    QApplication::setDesktopFileName(QStringLiteral("vantrel"));
    QApplication::setWindowIcon(WindowHelpers::programIcon());
    // The window lives in the tray when hidden; closing it is what ends the program.
    QApplication::setQuitOnLastWindowClosed(false);

    RealFileSystem files;
    // One copy per data folder: a system-wide install is one per user. The guard is named after
    // the folder's real path, which a first start's data folder does not have until it exists.
    files.makeDataFolder();
    InstanceGuard guard(files.dataFolder());
    if (!guard.claim())
        return 0;

    SystemClock clock;
    DateText dates;
    QtSettingsStore settings;
    QtMessageBoxes messages;
    QtShell shell;
    QtWindowPlacement placement;
    StyleSheetSkinEngine skin;
    StdRandomSource random;
    SoundModulePlayer player;
    QtFileDialog fileDialog;
    QtTrayIcon tray;
    XdgAutostart autostart(files.executablePath());
    const std::unique_ptr<WallClockAlarm> wake = WallClockAlarm::create();
    DBusNotifications notifications;
    QtKeychainSecretStore secrets;
    const std::unique_ptr<ComputerWake> computerWake = ComputerWake::create();
    Platform platform{clock,  dates,      settings, messages,  shell, placement,     skin,    files,        random,
                      player, fileDialog, tray,     autostart, *wake, notifications, secrets, *computerWake};

    StartupTrace::mark("services");
    MainWindow form(platform);
    StartupTrace::mark("window built");
    if (!form.load())
        return 1;
    StartupTrace::mark("loaded");
    // A request to end from the session or a terminal closes the window: the one way out.
    TerminationRequests termination;
    QObject::connect(&termination, &TerminationRequests::requested, &form, &QWidget::close);
    QObject::connect(&guard, &InstanceGuard::anotherStartRequested, &form, &MainWindow::bringToFront);
    // Commands from the command line are answered here, so the list and countdown follow at once.
    guard.commandHandler = [&form, &clock](const QByteArray &request, const InstanceGuard::Reply &reply) {
        CommandRunner::answerLater(form.store(), request, clock.now(), form.alarmCycle().waitingAlarms(),
                                   &form.readiness(), &form, [&form, reply](const QByteArray &answer, bool changed) {
                                       if (changed) {
                                           form.changedHere();
                                           form.reloadReminders();
                                           form.selectNextReminder();
                                       }
                                       reply(answer);
                                   });
    };
    form.showAfterLoad();
    StartupTrace::mark("shown");
    // The sound system is loaded once the window is on the screen, long before a first alarm
    // (an alarm due sooner loads it itself).
    QTimer::singleShot(kSoundPreloadDelayMs, &form, [&player] { player.preload(); });
    return app.exec();
}

#include "cli/statuscommand.h"

#include "cli/commandrunner.h"
#include "cli/terminaltext.h"
#include "platform/apperror.h"
#include "platform/autostart.h"
#include "platform/computerwake.h"
#include "platform/dbusnotifications.h"
#include "platform/filesystem.h"
#include "platform/instanceguard.h"
#include "platform/preferences.h"
#include "platform/settingsstore.h"
#include "platform/soundmodule.h"
#include "schedule/nextdue.h"
#include "schedule/ringreadiness.h"
#include "store/reminderstore.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QEventLoop>

namespace {

// Enough for the running copy to ask its sound server and its wake-up helper.
constexpr int kAnswerTimeoutMs = 10000;

// A StatusNotifierItem host (KDE, GNOME's AppIndicator extension, waybar...) would show the icon.
bool trayHostRegistered()
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.kde.StatusNotifierWatcher") << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 2000);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
           && qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toBool();
}

// The file the next alarm plays: the next reminder's own, or the one the main window keeps (the
// default beside the program while none is kept). A database that cannot be read names no
// reminder: the main window's file then.
RingReadiness::NextSound nextSound(const FileSystem &files)
{
    QString own;
    try {
        ReminderStore store;
        store.open(files.reminderDatabase());
        if (const std::optional<NextDue> due =
                selectNextDue(store.all(), SelectionCursor::after(QDateTime::currentDateTime())))
            own = due->row.details.sound;
    } catch (const AppError &) {
    }
    if (!own.isEmpty())
        return {own, true};
    QtSettingsStore settings;
    const QString fallback = files.besideProgram(QStringLiteral("alarm.wav"));
    const QString kept = Preferences(settings).alarmFile(fallback);
    return {files.fileExists(kept) ? kept : fallback, false};
}

int answered(const CommandAnswer &answer)
{
    TerminalText::write(stdout, answer.out);
    if (!answer.error.isEmpty())
        TerminalText::errorLine(answer.error);
    return int(answer.exit);
}

} // namespace

int StatusCommand::run(const FileSystem &files)
{
    const InstanceGuard guard(files.dataFolder());
    CommandRequest request;
    request.action = CommandRequest::Action::Status;
    QByteArray reply;
    CommandAnswer answer;
    switch (guard.ask(request.toJson(), kAnswerTimeoutMs, reply)) {
    case InstanceGuard::Asked::Answered:
        if (!CommandAnswer::fromJson(reply, answer))
            answer = {ExitCode::Store,
                      {},
                      QStringLiteral("vantrel: the running Vantrel answered in a way this one does not understand")};
        return answered(answer);
    case InstanceGuard::Asked::NoAnswer:
        return answered({ExitCode::Store,
                         {},
                         QStringLiteral("vantrel: the running Vantrel did not answer within %1 seconds")
                             .arg(kAnswerTimeoutMs / 1000)});
    case InstanceGuard::Asked::NotRunning: break;
    }

    // Nobody runs: what a copy started now would find.
    XdgAutostart autostart(files.executablePath());
    SoundModulePlayer player;
    const std::unique_ptr<ComputerWake> wake = ComputerWake::create();
    const DBusNotifications notifications;
    RingReadiness readiness({false, autostart, player, *wake,
                             [&notifications] { return notifications.isServed() || trayHostRegistered(); },
                             [&files] { return nextSound(files); }});
    std::vector<RingCheck> checks;
    QEventLoop loop;
    readiness.check([&](const std::vector<RingCheck> &found) {
        checks = found;
        loop.quit();
    });
    loop.exec();
    return answered({ExitCode::WontRing, RingReadiness::text(checks), {}});
}

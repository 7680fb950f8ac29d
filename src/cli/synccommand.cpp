/*
 * Runs calendar sync without a window: run either clears the saved account, sets up a new one by
 * syncing once and saving it only after that round succeeds, or syncs with the saved account. The
 * password comes from the address, the secret store or standard input, and the secret store's
 * callback-style calls are driven to their answer by waitFor's local event loop. syncOnce opens
 * the reminder database, runs CalendarSync under a lock file in the data folder, asks any running
 * copy to reread when reminders changed, and prints a summary or a single error line.
 */
#include "cli/synccommand.h"

#include "sync/calendarsync.h"
#include "sync/syncaccount.h"
#include "cli/commandrunner.h"
#include "cli/terminaltext.h"
#include "platform/apperror.h"
#include "platform/filesystem.h"
#include "platform/instanceguard.h"
#include "platform/secretstore.h"
#include "platform/settingsstore.h"
#include "store/reminderstore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

#include <termios.h>
#include <unistd.h>

namespace {

constexpr int kAnswerTimeoutMs = 10000;

int failWith(ExitCode code, const QString &line)
{
    TerminalText::errorLine(QStringLiteral("vantrel: ") + line);
    return int(code);
}

// One line from standard input; typed at a terminal, it is not shown.
QString readPassword(const QString &user)
{
    // Echo is switched off only for a terminal; piped input is read as it comes, with no prompt.
    const bool terminal = isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        // The prompt goes to standard error so standard output carries only the sync summary.
        std::fprintf(stderr, "Password for %s: ", user.toLocal8Bit().constData());
        std::fflush(stderr);
        tcgetattr(STDIN_FILENO, &saved);
        termios silent = saved;
        silent.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &silent);
    }
    QTextStream in(stdin);
    const QString line = in.readLine();
    if (terminal) {
        // The saved settings are restored before returning, and the line break goes to standard
        // error because the Enter that ended the input was not shown.
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fprintf(stderr, "\n");
    }
    return line;
}

// Runs the secret store's call to its answer.
SecretStore::Result waitFor(const std::function<void(SecretStore::Done)> &call)
{
    SecretStore::Result result;
    QEventLoop loop;
    bool answered = false;
    // The callback sets a flag as well as quitting the loop: a store that answers before returning
    // would call quit on a loop not yet running, which does not stop a later exec.
    call([&](const SecretStore::Result &r) {
        result = r;
        answered = true;
        loop.quit();
    });
    if (!answered)
        loop.exec();
    return result;
}

QString summary(const CalendarSync::Outcome &outcome)
{
    QString text = QStringLiteral("Synced: %1 received, %2 sent, %3 removed here, %4 removed on the server.")
                       .arg(outcome.received)
                       .arg(outcome.sent)
                       .arg(outcome.removedHere)
                       .arg(outcome.removedThere);
    // The conflict sentence appears only when there was at least one conflict, so a clean round
    // prints a single line.
    if (outcome.conflicts > 0)
        text += QStringLiteral(" %1 changed here and on the server: both versions kept.").arg(outcome.conflicts);
    for (const QString &name : outcome.notSynced)
        text += QStringLiteral("\nNot synced, kept on the server only: %1").arg(name);
    for (const QString &reminder : outcome.leftAsWas)
        text += QStringLiteral("\nNot synced, left here as it was: %1").arg(reminder);
    return text + QLatin1Char('\n');
}

// One round on the program folder's database; the running copy, if any, is told to read it again.
int syncOnce(const SyncAccount &account, const QString &password, const FileSystem &files)
{
    const QString database = files.reminderDatabase();
    // A missing database file is reported with its path in native form, before the store is
    // opened.
    if (!QFileInfo(database).isFile())
        return failWith(ExitCode::Store, QStringLiteral("%1 not found").arg(QDir::toNativeSeparators(database)));
    ReminderStore store;
    try {
        store.open(database);
    } catch (const AppError &e) {
        return failWith(ExitCode::Store, e.description());
    }
    CalendarSync sync(store);
    sync.setAccount(account.collection, account.user, password);
    // The lock file lives in the data folder, so every copy that uses the same folder shares it.
    sync.setLockFile(QDir(files.dataFolder()).filePath(QStringLiteral("sync.lock")));
    CalendarSync::Outcome outcome;
    bool changed = false;
    QEventLoop loop;
    QObject::connect(&sync, &CalendarSync::remindersChanged, [&] { changed = true; });
    QObject::connect(&sync, &CalendarSync::finished, [&](const CalendarSync::Outcome &o) {
        outcome = o;
        // finished can arrive while the sync still reports itself running; the loop ends only on a
        // finished that comes after the run is over, and outcome holds the last one received.
        if (!sync.isRunning())
            loop.quit();
    });
    sync.start();
    loop.exec();
    // The refresh is sent whenever reminders changed, even if the round then failed; its answer
    // and whether any copy was running are ignored.
    if (changed) {
        CommandRequest refresh;
        refresh.action = CommandRequest::Action::Refresh;
        QByteArray ignored;
        InstanceGuard(files.dataFolder()).ask(refresh.toJson(), kAnswerTimeoutMs, ignored);
    }
    if (!outcome.ok)
        return failWith(ExitCode::Sync, QStringLiteral("Sync failed: ") + outcome.problem);
    // Names in it come from the server.
    TerminalText::write(stdout, summary(outcome).toUtf8());
    return int(ExitCode::Ok);
}

} // namespace

bool SyncCommand::isAsked(const QCommandLineParser &parser)
{
    return parser.isSet(QStringLiteral("sync")) || parser.isSet(QStringLiteral("sync-account"));
}

int SyncCommand::run(const QCommandLineParser &parser, SettingsStore &settings, SecretStore &secrets,
                     const FileSystem &files)
{
    const bool setUp = parser.isSet(QStringLiteral("sync-account"));
    // Setting up and syncing in one call is refused before anything is read or changed.
    if (setUp && parser.isSet(QStringLiteral("sync")))
        return failWith(ExitCode::Usage, QStringLiteral("give one of --sync, --sync-account (see vantrel --help)"));

    // Turning sync off clears the settings first; the stored password is removed only when the old
    // account had a user name.
    if (setUp && parser.value(QStringLiteral("sync-account")) == QLatin1String("off")) {
        const SyncAccount old = SyncAccount::read(settings);
        SyncAccount::clear(settings);
        if (old.isSet() && !old.user.isEmpty())
            waitFor([&](SecretStore::Done done) { secrets.remove(old.secretKey(), std::move(done)); });
        return int(ExitCode::Ok);
    }

    QString addressPassword;
    SyncAccount account = SyncAccount::read(settings, &addressPassword);
    QString password;
    if (setUp) {
        const SyncAccount old = account;
        // The account is built from the address and the user name alone; any previously saved user
        // name is dropped when --user is absent.
        account.collection = QUrl::fromUserInput(parser.value(QStringLiteral("sync-account")));
        account.user = parser.isSet(QStringLiteral("user")) ? parser.value(QStringLiteral("user")) : QString();
        // A user name and password in the address count as given with --user and on standard
        // input; the settings get the address without them.
        password = SyncAccount::takeCredentials(account.collection, account.user);
        if (const QString problem = SyncAccount::urlProblem(account.collection); !problem.isEmpty())
            return failWith(ExitCode::Usage, problem);
        // The password is asked for only when a user name is known and the address carried no
        // password.
        if (!account.user.isEmpty() && password.isEmpty())
            password = readPassword(account.user);
        // The new account is saved only after a successful round, so an address that fails to sync
        // never replaces the saved one.
        const int code = syncOnce(account, password, files);
        if (code != int(ExitCode::Ok))
            return code;
        account.write(settings);
        if (!account.user.isEmpty()) {
            const SecretStore::Result kept =
                waitFor([&](SecretStore::Done done) { secrets.write(account.secretKey(), password, std::move(done)); });
            // Failing to keep the password does not change the exit code: the sync has already
            // succeeded.
            if (kept.status != SecretStore::Result::Status::Ok)
                std::fprintf(stderr, "vantrel: the password is not kept (%s); --sync will ask for it\n",
                             kept.problem.toLocal8Bit().constData());
        }
        // The old account's password is removed only after the new one was written, and only when
        // it was stored under a different key.
        if (old.isSet() && !old.user.isEmpty() && old.secretKey() != account.secretKey())
            waitFor([&](SecretStore::Done done) { secrets.remove(old.secretKey(), std::move(done)); });
        return code;
    }

    // With the account taken from settings, --user would have no effect, so it is refused.
    if (parser.isSet(QStringLiteral("user")))
        return failWith(ExitCode::Usage, QStringLiteral("--user goes with --sync-account"));
    if (!account.isSet())
        return failWith(ExitCode::Usage, QStringLiteral("no sync account is set up: use --sync-account URL first"));
    if (!addressPassword.isEmpty()) {
        // Saved inside the address by an older version: moved to the secret store.
        password = addressPassword;
        account.write(settings);
        waitFor([&](SecretStore::Done done) { secrets.write(account.secretKey(), password, std::move(done)); });
    } else if (!account.user.isEmpty()) {
        const SecretStore::Result kept =
            waitFor([&](SecretStore::Done done) { secrets.read(account.secretKey(), std::move(done)); });
        // Any status other than Ok from the secret store falls back to asking on standard input.
        password = kept.status == SecretStore::Result::Status::Ok ? kept.secret : readPassword(account.user);
    }
    return syncOnce(account, password, files);
}

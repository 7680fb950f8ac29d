#pragma once

#include "recurrence/recurrence.h"
#include "schedule/waitingalarms.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QObject;
class ReminderStore;
class RingReadiness;

// Exit codes of the command line.
enum class ExitCode : int { Ok = 0, Usage = 1, Store = 2, Sync = 3, WontRing = 4 };

// A command from the command line, checked and complete: what the running copy or the command
// line itself carries out on the store. Sent between them as JSON.
struct CommandRequest
{
    // Refresh: the database changed behind the running copy's back (a sync by the command line).
    // Status: whether alarms will ring, as the running copy sees it.
    enum class Action { Add, List, Next, Remove, Import, Export, Refresh, Status };
    Action action = Action::List;
    bool json = false;
    // Add
    QString message;
    QString date; // YYYY-MM-DD, empty for the next time the clock shows the time
    QString time; // HH:MM
    int repetition = 1;
    QString weekdays;
    // A repetition beyond the five (then repetition and weekdays stay as for a one-time
    // reminder: the rule gives the closest of the five), skipped dates, warnings in seconds
    // before each occurrence, the reminder's own sound and its swell in seconds.
    std::optional<Recurrence::Rule> rule;
    QList<QDate> skipped;
    QList<int> warnings;
    QString sound;
    int swellSeconds = 0;
    // Next: how many occurrences; 0 for the one alarm that rings next.
    int count = 0;
    // Remove
    qint64 id = 0;
    // Import: the file's content, read by the command line; source names it in messages.
    QByteArray calendar;
    QString source;

    // Add, remove and import change the list the window shows.
    bool changesReminders() const
    {
        return action == Action::Add || action == Action::Remove || action == Action::Import
               || action == Action::Refresh;
    }

    // The largest calendar file an import takes, and the most occurrences --next lists.
    static constexpr int kMaxNextCount = 1000;
    // Bounds of --every's number, --count and a warning's lead.
    static constexpr int kMaxInterval = 999;
    static constexpr int kMaxCount = 9999;
    static constexpr int kMaxWarningSeconds = 366 * 24 * 3600;
    static constexpr qint64 kMaxCalendarBytes = 64 * 1024 * 1024;
    // What is wrong with the request's values, as the command line says it; empty when nothing.
    QString problem() const;

    QByteArray toJson() const;
    // False when the bytes are not a request.
    static bool fromJson(const QByteArray &json, CommandRequest &request);
};

// The one line on standard error for bad usage.
QString usageErrorLine(const QString &problem);

struct CommandAnswer
{
    ExitCode exit = ExitCode::Ok;
    // Standard output: the answer, or the calendar text of an export.
    QByteArray out;
    // One line for standard error when the command failed (or a note beside an answer).
    QString error;

    QByteArray toJson() const;
    static bool fromJson(const QByteArray &json, CommandAnswer &answer);
};

// Carries out commands on a store, at the given moment. waiting holds the alarms waiting to
// ring again (the running copy's, or those the last run kept): --next tells of a snooze among them.
class CommandRunner
{
public:
    static CommandAnswer run(ReminderStore &store, const CommandRequest &request, const QDateTime &now,
                             const std::vector<WaitingAlarm> &waiting = {});
    // For the running copy: request and answer as bytes. changed tells whether the reminders may
    // have changed.
    static QByteArray answer(ReminderStore &store, const QByteArray &request, const QDateTime &now, bool &changed,
                             const std::vector<WaitingAlarm> &waiting = {});
    // As answer(), but an import is read a slice at a time on the event loop, so the window and
    // its alarms go on meanwhile; done runs once, in context (at once for every other command).
    // readiness answers a status request (none: it is refused).
    static void answerLater(ReminderStore &store, const QByteArray &request, const QDateTime &now,
                            const std::vector<WaitingAlarm> &waiting, RingReadiness *readiness, QObject *context,
                            std::function<void(const QByteArray &answer, bool changed)> done,
                            int sliceMs = kImportSliceMs);
    static constexpr int kImportSliceMs = 20;
};

#include "schedule/alarmcycle.h"

#include "platform/apperror.h"
#include "platform/clock.h"
#include "platform/errorlocations.h"
#include "platform/errorreport.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/settingsstore.h"
#include "platform/wallclockalarm.h"
#include "schedule/alarmview.h"
#include "store/reminderstore.h"

#include <QStringList>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

QString idList(const QList<qint64> &ids)
{
    QStringList texts;
    for (qint64 id : ids)
        texts << QString::number(id);
    return texts.join(QStringLiteral(", "));
}

// The steps users quote, and where a tick's alarm counts its own steps from.
constexpr int kCountdownCaptionStep = 104;
constexpr int kCountdownAlarmSteps = 116;
constexpr int kSnoozeCountStep = 102;
constexpr int kSnoozeCaptionStep = 110;
constexpr int kSnoozeAlarmSteps = 120;
// Within an alarm's steps: the sound closed, started, and closed after the last alert.
constexpr int kSoundCloseStep = 2;
constexpr int kSoundPlayStep = 4;
constexpr int kSoundEndStep = 8;

} // namespace

const QString AlarmCycle::CaptionPrefix = QStringLiteral("Next alarm will play in ");

AlarmCycle::AlarmCycle(Clock &clock, WallClockAlarm &wake, MessageBoxes &messages, SettingsStore &settings,
                       FileSystem &files, MediaPlayer &player, FileDialog &fileDialog, ReminderStore &store,
                       AlarmView &view, QObject *parent)
    : QObject(parent),
      mClock(clock),
      mWake(wake),
      mMessages(messages),
      mSettings(settings),
      mStore(store),
      mView(view),
      mSound(player, files, fileDialog, messages, 1000, this),
      mCountdownTimer(clock, this),
      mSnoozeTimer(clock, this)
{
    mCountdownTimer.setHandler([this] { countdownTick(); });
    mSnoozeTimer.setHandler([this] { snoozeTick(); });
    mWarningSound.setSingleShot(true);
    mWarningSound.setInterval(kWarningSoundMs);
    connect(&mWarningSound, &QTimer::timeout, this, &AlarmCycle::warningSoundEnded);
    connect(&mWake, &WallClockAlarm::rang, this, &AlarmCycle::wakeTick);
    connect(&mWake, &WallClockAlarm::clockChanged, this, &AlarmCycle::clockChanged);
}

AlarmCycle::AlarmCycle(Platform &platform, ReminderStore &store, AlarmView &view, QObject *parent)
    : AlarmCycle(platform.clock, platform.wake, platform.messages, platform.settings, platform.files, platform.player,
                 platform.fileDialog, store, view, parent)
{
}

// ---- selection ----------------------------------------------------------------------------

void AlarmCycle::selectNextReminder()
{
    // Before the first selection records the present as handled.
    if (!mMissedSought)
        findMissed();
    mCursor = cursorForNewSelection();
    mWarningCursor = warningCursorForNewSelection();
    // Set back, the clock replays what rang: the floors keep it from ringing twice meanwhile.
    if (mWarnedUntil.isValid() && mWarnedUntil > wholeSecond(mClock.now()))
        mWarnedUntil = QDateTime();
    select(true);
    rearmWake();
}

SelectionCursor AlarmCycle::cursorForNewSelection() const
{
    // A selection that could not read the rows keeps its cursor, so what fell due meanwhile
    // still rings once it reads.
    if (mReadFailed)
        return mCursor;
    const QDateTime now = wholeSecond(mClock.now());
    if (mNextAlarm.isValid() && !mSelectionRung && mNextAlarm <= now) {
        // Reached but not rung yet (a tick is between its clock reading and its test): the
        // new selection must not pass it.
        const bool sameMoment = mCursor.inclusive && mCursor.moment == mNextAlarm;
        return SelectionCursor::from(mNextAlarm, sameMoment ? mCursor.rung : QSet<qint64>{});
    }
    return SelectionCursor::after(now);
}

SelectionCursor AlarmCycle::warningCursorForNewSelection() const
{
    // As for the reminders: what was reached but has not rung yet is not passed.
    if (mReadFailed)
        return mWarningCursor;
    const QDateTime now = wholeSecond(mClock.now());
    if (mNextWarning && mNextWarning->at <= now) {
        const bool sameMoment = mWarningCursor.inclusive && mWarningCursor.moment == mNextWarning->at;
        return SelectionCursor::from(mNextWarning->at, sameMoment ? mWarningCursor.rung : QSet<qint64>{});
    }
    return SelectionCursor::after(now);
}

void AlarmCycle::select(bool reportFailure)
{
    ErrorReport report(mMessages, ErrorLocation::SelectNextReminder);
    mLastAttempt = mClock.now();

    mNextAlarm = QDateTime();
    mNextMessage.clear();
    mNextId = 0;
    mNextRow = Reminder();
    mSelectionRung = false;
    mNextWarning.reset();

    std::vector<Reminder> rows;
    bool read = false;
    try {
        rows = mStore.all();
        read = true;
    } catch (const AppError &e) {
        if (reportFailure)
            report.report(102, e.description());
    } catch (const std::exception &e) {
        if (reportFailure)
            report.report(102, QString::fromLocal8Bit(e.what()));
    }
    // Nothing is selected; the countdown ticks try again now and then from the same cursor.
    mReadFailed = !read;
    if (!read)
        return;

    QList<qint64> unreadable;
    std::optional<NextDue> next;
    next = selectNextDue(rows, mCursor, &unreadable, &mHandled);
    if (!unreadable.isEmpty()) {
        report.report(106, QStringLiteral("The start date or time of the reminder(s) with ID %1 "
                                          "cannot be read; they are passed over.")
                               .arg(idList(unreadable)));
    }
    if (next) {
        mNextAlarm = next->due;
        mNextMessage = next->message;
        mNextId = next->id;
        mNextRow = next->row;
    }
    mNextWarning = selectNextWarning(rows, mWarningCursor, mClock.now(), &mWarned, &mHandled);
    // Whatever the cursor has passed is over: rung, or fell before the selection.
    recordHandled(handledMoment());
}

QDateTime AlarmCycle::handledMoment() const
{
    // A warning rings only once every reminder due has rung, so the moment may go on to it.
    return mWarnedUntil.isValid() && mWarnedUntil > mCursor.moment ? mWarnedUntil : mCursor.moment;
}

void AlarmCycle::recordHandled(const QDateTime &handled)
{
    if (mShutDown)
        return;
    // What waits to ring again is kept by itself; only when that could not be written does the
    // moment stay before it, so that it rings again late rather than never.
    QDateTime moment = handled;
    if (!mWaitingKept) {
        for (const WaitingAlarm &alarm : waitingAlarms()) {
            const QDateTime due = alarm.lead > 0 ? warningMoment(alarm.due, alarm.lead) : alarm.due;
            if (due.isValid())
                moment = std::min(moment, due.addSecs(-1));
        }
    }
    if (!moment.isValid() || moment == mRecordedHandled)
        return;
    // Bookkeeping only: a write that fails means an alarm may ring once more at the next
    // start, never that one is lost, so it must not stop the cycle.
    try {
        mSettings.write(SettingsKeys::HandledUntil, moment.toUTC().toString(Qt::ISODate));
        mRecordedHandled = moment;
    } catch (const std::exception &) {
    }
}

void AlarmCycle::findMissed()
{
    mMissedSought = true;
    // What the last run left waiting: an alert not answered rings at once, a snooze at its end
    // (with the text it rang with, even if its reminder has been changed or deleted since).
    mKeptWaiting = mSettings.read(SettingsKeys::WaitingAlarms, WaitingAlarms::toText({}));
    for (const WaitingAlarm &alarm : WaitingAlarms::fromText(mKeptWaiting)) {
        if (!alarm.snoozeEnd.isValid()) {
            mMissed.push_back(alarm);
            continue;
        }
        // Counted from where the interval chosen now ends at the snooze's end; one chosen on
        // the alert from where its own length does.
        mSnoozeSeconds = mView.selectedSnoozeSeconds();
        Snooze snooze{alarm.text, {}, 0, alarm.due, alarm.id, alarm.lead, alarm.snoozeFor};
        snooze.start = alarm.snoozeEnd.addSecs(-snoozeLength(snooze));
        mSnoozes.push_back(snooze);
    }

    // A first start has nothing old to ring; rows that cannot be read are reported by the
    // selection that follows.
    const QDateTime since =
        QDateTime::fromString(mSettings.read(SettingsKeys::HandledUntil, QString()), Qt::ISODate).toLocalTime();
    const QDateTime now = wholeSecond(mClock.now());
    std::vector<Reminder> rows;
    try {
        if (since.isValid())
            rows = mStore.all();
    } catch (const std::exception &) {
    }
    for (const auto &[index, first] : firstOccurrencesBy(rows, SelectionCursor::after(since), now)) {
        const Reminder &row = rows[index];
        const MissedOccurrences missed = missedUpTo(row, first, now);
        mHandled.raise(row, missed.latest);
        mMissed.push_back(WaitingAlarm{row.id, missed.latest, row.message, missed.count, {}});
    }
    // A warning missed rings once at start while its occurrence is still ahead, as a reminder
    // missed does; later than the reminders, whose moments have passed.
    for (const NextWarning &warning : missedWarnings(rows, since, now, &mHandled)) {
        mWarned.raise(warning.row, now);
        mMissed.push_back(WaitingAlarm{
            .id = warning.row.id, .due = warning.occurrence, .text = warning.row.message, .lead = warning.lead});
    }
    std::stable_sort(mMissed.begin(), mMissed.end(),
                     [](const WaitingAlarm &a, const WaitingAlarm &b) { return a.due < b.due; });
    keepWaiting();
}

std::vector<WaitingAlarm> AlarmCycle::waitingAlarms() const
{
    std::vector<WaitingAlarm> waiting;
    for (const Ringing &ringing : mRinging)
        waiting.push_back(ringing.alarm);
    waiting.insert(waiting.end(), mMissed.begin(), mMissed.end());
    for (const Snooze &snooze : mSnoozes)
        waiting.push_back(
            WaitingAlarm{snooze.id, snooze.due, snooze.text, 1, snoozeEnd(snooze), snooze.lead, snooze.length});
    return waiting;
}

void AlarmCycle::keepWaiting()
{
    if (mShutDown)
        return;
    const QString text = WaitingAlarms::toText(waitingAlarms());
    if (mWaitingKept && text == mKeptWaiting)
        return;
    // As with the handled moment: a write that fails must not stop the cycle.
    try {
        mSettings.write(SettingsKeys::WaitingAlarms, text);
        mKeptWaiting = text;
        mWaitingKept = true;
    } catch (const std::exception &) {
        mWaitingKept = false;
    }
}

void AlarmCycle::ringMissed()
{
    // Already late, they ring one after another; the last alert's answer calls this again.
    if (!mRinging.empty() || mMissed.empty() || mShutDown)
        return;
    // A warning whose occurrence has come meanwhile is over: the reminder rings for it.
    const QDateTime now = wholeSecond(mClock.now());
    while (!mMissed.empty() && mMissed.front().lead > 0 && mMissed.front().due <= now)
        mMissed.erase(mMissed.begin());
    if (mMissed.empty()) {
        keepWaiting();
        return;
    }
    const WaitingAlarm missed = mMissed.front();
    mMissed.erase(mMissed.begin());
    ErrorReport report(mMessages, ErrorLocation::CountdownTick);
    const QString notice =
        missed.due.isValid() && missed.lead == 0 ? lateNotice(missed.due, mClock.now(), missed.count) : QString();
    ring(report, kCountdownAlarmSteps, missed, notice);
}

// ---- countdown ----------------------------------------------------------------------------

qint64 AlarmCycle::secondsLeft() const
{
    return wholeSecond(mClock.now()).secsTo(mNextAlarm);
}

bool AlarmCycle::countingDown() const
{
    return mNextAlarm.isValid() && !mSelectionRung;
}

std::optional<qint64> AlarmCycle::countdownSeconds() const
{
    std::optional<qint64> left;
    if (mNextAlarm.isValid())
        left = secondsLeft();
    if (mNextWarning) {
        const qint64 warning = wholeSecond(mClock.now()).secsTo(mNextWarning->at);
        left = left ? std::min(*left, warning) : warning;
    }
    return left;
}

qint64 AlarmCycle::shownSeconds(qint64 countdownSeconds) const
{
    if (mSnoozes.empty() || countdownSeconds < 0)
        return countdownSeconds;
    return std::min(countdownSeconds, snoozeLeft());
}

void AlarmCycle::showCountdown(qint64 seconds)
{
    mView.setCountdownCaption(CaptionPrefix + formatCountdown(seconds), wholeSecond(mClock.now()).addSecs(seconds));
}

void AlarmCycle::countdownTick()
{
    ErrorReport report(mMessages, ErrorLocation::CountdownTick);

    if (mReadFailed && mLastAttempt.secsTo(mClock.now()) >= kRetrySeconds)
        select(false);

    const std::optional<qint64> count = countdownSeconds();
    if (!count)
        return;
    report.step(kCountdownCaptionStep, [&] { showCountdown(shownSeconds(*count)); });
    // A late tick, or the first after the computer wakes, still rings.
    if (countingDown() && secondsLeft() <= 0) {
        const QDateTime now = wholeSecond(mClock.now());
        const WaitingAlarm alarm = recordRing();
        const QString notice = alarm.due.secsTo(now) >= kLateSeconds ? lateNotice(alarm.due, now, 1) : QString();
        // The countdown goes on to the next reminder while the alert is open.
        select(true);
        ring(report, kCountdownAlarmSteps, alarm, notice);
    }
    ringDueWarning(report);
}

void AlarmCycle::ringDueWarning(ErrorReport &report)
{
    // Reminders due first, one a tick at equal moments: the moment kept as dealt with at a
    // warning then never passes a reminder still to ring.
    const QDateTime now = wholeSecond(mClock.now());
    if (!mNextWarning || mNextWarning->at > now || (countingDown() && secondsLeft() <= 0))
        return;
    const NextWarning warning = *mNextWarning;
    QSet<qint64> rung;
    if (mWarningCursor.inclusive && mWarningCursor.moment == warning.at)
        rung = mWarningCursor.rung;
    rung.insert(warning.row.id);
    mWarningCursor = SelectionCursor::from(warning.at, rung);
    // After a sleep several of a row's warnings may have come: it warns once.
    mWarned.raise(warning.row, std::max(warning.at, now));
    if (!mWarnedUntil.isValid() || warning.at > mWarnedUntil)
        mWarnedUntil = warning.at;
    select(true);
    // A sleep that passed the occurrence too leaves it to the reminder, which rings late.
    if (warning.occurrence <= now)
        return;
    ring(report, kCountdownAlarmSteps,
         WaitingAlarm{
             .id = warning.row.id, .due = warning.occurrence, .text = warning.row.message, .lead = warning.lead},
         QString());
}

QString AlarmCycle::warningAlertText(const WaitingAlarm &alarm) const
{
    const QDateTime now = wholeSecond(mClock.now());
    if (warningMoment(alarm.due, alarm.lead).secsTo(now) < kLateSeconds)
        return warningText(alarm.lead, alarm.text);
    // In whole minutes, the nearest.
    const qint64 left = std::max<qint64>((now.secsTo(alarm.due) + 30) / 60 * 60, 60);
    return warningText(int(std::min<qint64>(left, std::numeric_limits<int>::max())), alarm.text);
}

WaitingAlarm AlarmCycle::recordRing()
{
    mSelectionRung = true;
    QSet<qint64> rung;
    if (mCursor.inclusive && mCursor.moment == mNextAlarm)
        rung = mCursor.rung;
    rung.insert(mNextId);
    mCursor = SelectionCursor::from(mNextAlarm, rung);
    // Occurrences missed since this one (a sleep, a clock moved on) ring once, as this alarm.
    const QDateTime now = wholeSecond(mClock.now());
    const MissedOccurrences missed = missedUpTo(mNextRow, mNextAlarm, now);
    const QDateTime rungAs = missed.count > 0 ? missed.latest : mNextAlarm;
    mHandled.raise(mNextRow, rungAs);
    return WaitingAlarm{.id = mNextId, .due = rungAs, .text = alertText(mNextMessage, missed.count)};
}

QString AlarmCycle::lateNotice(const QDateTime &due, const QDateTime &now, int missed)
{
    const qint64 seconds = std::max<qint64>(due.secsTo(now), 0);
    const qint64 days = seconds / 86400;
    const qint64 hours = seconds % 86400 / 3600;
    const qint64 minutes = seconds % 3600 / 60;
    QStringList parts;
    if (days > 0)
        parts << (days == 1 ? QStringLiteral("1 day") : QStringLiteral("%1 days").arg(days));
    if (hours > 0)
        parts << QStringLiteral("%1 h").arg(hours);
    if (minutes > 0)
        parts << QStringLiteral("%1 min").arg(minutes);
    // The date only when it is not today's.
    const QString at = due.date() == now.date() ? due.toString(QStringLiteral("HH:mm"))
                                                : due.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    const QString ago = parts.isEmpty() ? QStringLiteral("less than a minute ago")
                                        : parts.join(QLatin1Char(' ')) + QStringLiteral(" ago");
    if (missed > 1)
        return QStringLiteral("Missed %1 times, last due %2, %3").arg(missed).arg(at, ago);
    return QStringLiteral("Due %1, %2").arg(at, ago);
}

QString AlarmCycle::alertText(const QString &message, int missed)
{
    if (missed < 2)
        return message;
    return message + QStringLiteral("\r\n\r\n(missed %1 times)").arg(missed);
}

// ---- snooze -------------------------------------------------------------------------------

int AlarmCycle::snoozeInterval() const
{
    const int seconds = mSnoozeSeconds.value_or(0);
    return seconds > 0 ? seconds : kUnselectedSnoozeSeconds;
}

int AlarmCycle::snoozeLength(const Snooze &snooze) const
{
    return snooze.length > 0 ? snooze.length : snoozeInterval();
}

qint64 AlarmCycle::snoozeLeft() const
{
    if (mSnoozes.empty())
        return 0;
    const Snooze &leading = mSnoozes[leadingSnooze()];
    return qint64(snoozeLength(leading)) - leading.count;
}

QDateTime AlarmCycle::snoozeEnd(const Snooze &snooze) const
{
    // The count follows the clock: it is full a whole interval after its start.
    return wholeSecond(snooze.start).addSecs(snoozeLength(snooze));
}

void AlarmCycle::restartSnoozeCount()
{
    mSnoozeCount = 0;
    const QDateTime now = mClock.now();
    // One chosen on the alert keeps its end.
    for (Snooze &snooze : mSnoozes) {
        if (snooze.length > 0)
            continue;
        snooze.start = now;
        snooze.count = 0;
    }
}

void AlarmCycle::raiseSnoozeCount()
{
    // The count follows the clock: a tick that comes late, or after a sleep, raises it by the
    // whole seconds gone, so a snooze is never stretched; any tick raises it by one at least.
    const QDateTime now = wholeSecond(mClock.now());
    bool overflow = false;
    for (Snooze &snooze : mSnoozes) {
        const qint64 elapsed = wholeSecond(snooze.start).secsTo(now);
        const qint64 raised = std::max<qint64>(qint64(snooze.count) + 1, elapsed);
        overflow = overflow || raised > std::numeric_limits<qint32>::max();
        snooze.count = qint32(std::min<qint64>(raised, std::numeric_limits<qint32>::max()));
    }
    mSnoozeCount = mSnoozes.empty() ? 0 : mSnoozes[leadingSnooze()].count;
    if (overflow)
        throw AppError(QStringLiteral("Overflow"));
}

std::size_t AlarmCycle::leadingSnooze() const
{
    // The one with the fewest seconds left; the first of equals.
    const auto left = [this](const Snooze &s) { return qint64(snoozeLength(s)) - s.count; };
    const auto leading = std::min_element(mSnoozes.begin(), mSnoozes.end(),
                                          [&left](const Snooze &a, const Snooze &b) { return left(a) < left(b); });
    return std::size_t(leading - mSnoozes.begin());
}

void AlarmCycle::snoozeTick()
{
    ErrorReport report(mMessages, ErrorLocation::SnoozeTick);
    if (mSnoozes.empty()) {
        mSnoozeTimer.setEnabled(false);
        return;
    }

    mSnoozeSeconds = mView.selectedSnoozeSeconds();
    report.step(kSnoozeCountStep, [&] { raiseSnoozeCount(); });
    // The bar and the caption count to the snooze that comes back first, of whatever length.
    const int length = snoozeLength(mSnoozes[leadingSnooze()]);
    mView.setSnoozeProgressMaximum(length);
    if (mSnoozeCount <= length)
        mView.setSnoozeProgressValue(mSnoozeCount);
    report.step(kSnoozeCaptionStep, [&] {
        const std::optional<qint64> count = countdownSeconds();
        showCountdown(count ? shownSeconds(*count) : qint64(length) - mSnoozeCount);
    });
    if (mSnoozeCount < length)
        return;
    // The one that comes back first; the others keep their counts.
    const std::size_t due = leadingSnooze();
    const Snooze snooze = mSnoozes[due];
    mSnoozes.erase(mSnoozes.begin() + std::ptrdiff_t(due));
    if (mSnoozes.empty())
        mSnoozeTimer.setEnabled(false);
    // Late when the program was asleep or not running at its end.
    const QDateTime end = snoozeEnd(snooze);
    const QDateTime now = wholeSecond(mClock.now());
    if (snooze.lead > 0) {
        // A warning snoozed past its occurrence is over: the reminder has rung for it.
        if (snooze.due > now)
            ring(report, kSnoozeAlarmSteps,
                 WaitingAlarm{.id = snooze.id, .due = snooze.due, .text = snooze.text, .lead = snooze.lead}, QString());
        keepWaiting();
        rearmWake();
        return;
    }
    const QString notice = end.secsTo(now) >= kLateSeconds ? lateNotice(end, now, 1) : QString();
    ring(report, kSnoozeAlarmSteps, WaitingAlarm{.id = snooze.id, .due = snooze.due, .text = snooze.text}, notice);
}

void AlarmCycle::snoozeIntervalClicked()
{
    const int row = mView.selectedSnoozeRow();
    if (row <= 0)
        return;
    Preferences(mSettings).setSnoozeRow(row);
    mSnoozeSeconds = mView.selectedSnoozeSeconds();
    restartSnoozeCount();
    keepWaiting();
    rearmWake();
}

// ---- the alarm ----------------------------------------------------------------------------

namespace {

// The sound and swell of the reminder with the ID; none when it is gone or the reminders cannot
// be read, and then the main window's sound rings as it would for any reminder.
ReminderDetails soundOf(ReminderStore &store, qint64 id)
{
    if (id == 0)
        return {};
    try {
        for (const Reminder &row : store.all())
            if (row.id == id)
                return row.details;
    } catch (const std::exception &) {
        // The alarm rings all the same.
    }
    return {};
}

} // namespace

void AlarmCycle::ring(ErrorReport &report, int line, const WaitingAlarm &alarm, const QString &notice)
{
    // One sound for all: it starts with the first alert and loops until the last is answered.
    // A warning is lighter: alone, it sounds for a few seconds and its alert stays open quietly.
    const bool warning = alarm.lead > 0;
    if (!reminderRinging() && !mWarningSound.isActive()) {
        mSound.setLoop(true);
        report.step(line + kSoundCloseStep, [&] { mSound.close(); });
        // The first alert's own sound: a later one joins it rather than restart the loop and its swell.
        report.step(line + kSoundPlayStep, [&] { mSound.play(mView.alarmFile(), soundOf(mStore, alarm.id)); });
    }
    if (!warning)
        mWarningSound.stop();
    else if (!reminderRinging())
        mWarningSound.start();
    const int alert = ++mLastAlert;
    mRinging.push_back(Ringing{alert, alarm, report.location(), line});
    keepWaiting();
    rearmWake();
    // Last: the answer may come back from inside it.
    mView.showAlert(alert, warning ? warningAlertText(alarm) : alarm.text, notice);
}

bool AlarmCycle::reminderRinging() const
{
    return std::any_of(mRinging.begin(), mRinging.end(), [](const Ringing &r) { return r.alarm.lead == 0; });
}

void AlarmCycle::warningSoundEnded()
{
    if (mRinging.empty() || reminderRinging())
        return;
    const Ringing &newest = mRinging.back();
    ErrorReport report(mMessages, newest.location);
    report.step(newest.line + kSoundEndStep, [&] { mSound.close(); });
}

void AlarmCycle::alertSnoozedUntil(int alert, const QDateTime &end)
{
    // Counted from the answer like any snooze, to the chosen second; one already past rings
    // on the next tick.
    const qint64 seconds = wholeSecond(mClock.now()).secsTo(end);
    answered(alert, true, qint32(std::clamp<qint64>(seconds, 1, std::numeric_limits<qint32>::max())));
}

QDateTime AlarmCycle::alertDue(int alert) const
{
    for (const Ringing &ringing : mRinging) {
        if (ringing.alert == alert)
            return ringing.alarm.due;
    }
    return {};
}

void AlarmCycle::answered(int alert, bool snooze, qint32 length)
{
    const auto it =
        std::find_if(mRinging.begin(), mRinging.end(), [alert](const Ringing &r) { return r.alert == alert; });
    if (it == mRinging.end() || mShutDown)
        return;
    const Ringing answered = *it;
    mRinging.erase(it);
    // The last alert ends the sound, and so does the last reminder's when the warnings left
    // open have sounded their few seconds.
    if (mRinging.empty() || (!reminderRinging() && !mWarningSound.isActive())) {
        mWarningSound.stop();
        ErrorReport report(mMessages, answered.location);
        report.step(answered.line + kSoundEndStep, [&] { mSound.close(); });
    }
    if (mSnoozes.empty()) {
        mSnoozeCount = 0;
        mView.setSnoozeProgressValue(0);
    }
    if (snooze) {
        const WaitingAlarm &alarm = answered.alarm;
        mSnoozes.push_back(
            Snooze{alarm.text, mClock.now(), 0, alarm.due, alarm.id, alarm.lead, std::max<qint32>(length, 0)});
        mSnoozeTimer.setInterval(1000);
        mSnoozeTimer.setEnabled(true);
    }
    keepWaiting();
    rearmWake();
    if (mRinging.empty() && !mMissed.empty())
        QMetaObject::invokeMethod(this, &AlarmCycle::ringMissed, Qt::QueuedConnection);
}

void AlarmCycle::start()
{
    mCountdownTimer.setInterval(1000);
    mCountdownTimer.setEnabled(true);
    // Snoozes the last run left waiting count on to their ends.
    mSnoozeTimer.setInterval(1000);
    mSnoozeTimer.setEnabled(!mSnoozes.empty());
    rearmWake();
    // After start-up: the window (or the tray) is up first.
    if (!mMissed.empty())
        QMetaObject::invokeMethod(this, &AlarmCycle::ringMissed, Qt::QueuedConnection);
}

// ---- asleep while unseen ------------------------------------------------------------------

void AlarmCycle::setDisplayed(bool displayed)
{
    if (displayed == mDisplayed)
        return;
    mDisplayed = displayed;
    mCountdownTimer.setPaused(!displayed);
    mSnoozeTimer.setPaused(!displayed);
    if (displayed)
        refreshCountdown();
    rearmWake();
}

QDateTime AlarmCycle::wakeMoment() const
{
    QDateTime at;
    const auto earliest = [&at](const QDateTime &moment) {
        if (moment.isValid() && (!at.isValid() || moment < at))
            at = moment;
    };
    if (mCountdownTimer.isEnabled()) {
        if (countingDown())
            earliest(mNextAlarm);
        if (mNextWarning)
            earliest(mNextWarning->at);
        if (mReadFailed)
            earliest(mLastAttempt.addSecs(kRetrySeconds));
    }
    // A snooze's count follows the clock: it is full a whole interval after its start.
    if (mSnoozeTimer.isEnabled()) {
        for (const Snooze &snooze : mSnoozes)
            earliest(snoozeEnd(snooze));
    }
    // Just past the second, as the ticks are, so the clock has surely reached it.
    return at.isValid() ? at.addMSecs(SecondTimer::kPastBoundaryMs) : at;
}

void AlarmCycle::rearmWake()
{
    const QDateTime due = wakeMoment();
    if (due != mToldWakeMoment)
        emit wakeMomentChanged(mToldWakeMoment = due);
    // Seen, the second timers tick.
    const QDateTime at = mDisplayed ? QDateTime() : due;
    if (!at.isValid())
        mWake.disarm();
    else if (at != mWake.armedFor())
        mWake.arm(at);
}

void AlarmCycle::wakeTick()
{
    if (mDisplayed)
        return;
    if (mCountdownTimer.isEnabled())
        countdownTick();
    if (mSnoozeTimer.isEnabled())
        snoozeTick();
    rearmWake();
}

void AlarmCycle::clockChanged()
{
    // Every local moment may have moved (a zone change) and the present surely has: the next
    // reminder is selected again, and what became due rings now rather than a second later.
    if (mCountdownTimer.isEnabled())
        selectNextReminder();
    if (!mDisplayed)
        wakeTick();
}

void AlarmCycle::refreshCountdown()
{
    std::optional<qint64> left = countdownSeconds();
    const QDateTime now = wholeSecond(mClock.now());
    for (const Snooze &snooze : mSnoozes) {
        const qint64 counted = std::max<qint64>(snooze.count, wholeSecond(snooze.start).secsTo(now));
        const qint64 snoozeLeft = qint64(snoozeLength(snooze)) - counted;
        left = left ? std::min(*left, snoozeLeft) : snoozeLeft;
    }
    if (left)
        showCountdown(std::max<qint64>(*left, 0));
}

void AlarmCycle::shutdown()
{
    // An alert still waiting for its answer (the session ending under it) and the alarms still
    // to ring after start-up ring at the next start, a waiting snooze at its end: they are kept
    // by themselves, and everything else up to now has been dealt with.
    keepWaiting();
    recordHandled(wholeSecond(mClock.now()));
    mShutDown = true;
    mWake.disarm();
    emit wakeMomentChanged(mToldWakeMoment = QDateTime());
    mCountdownTimer.setEnabled(false);
    mSnoozeTimer.setEnabled(false);
    mWarningSound.stop();
}

// ---- helpers ------------------------------------------------------------------------------

QString AlarmCycle::formatCountdown(qint64 seconds)
{
    const quint64 magnitude = seconds < 0 ? quint64(0) - quint64(seconds) : quint64(seconds);
    const quint64 days = magnitude / 86400;
    const quint64 rest = magnitude % 86400;
    const QString clock = QStringLiteral("%1:%2:%3")
                              .arg(rest / 3600, 2, 10, QLatin1Char('0'))
                              .arg(rest / 60 % 60, 2, 10, QLatin1Char('0'))
                              .arg(rest % 60, 2, 10, QLatin1Char('0'));
    if (days == 0)
        return clock;
    return (days == 1 ? QStringLiteral("1 day ") : QStringLiteral("%1 days ").arg(days)) + clock;
}

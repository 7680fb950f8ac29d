/*
 * Works out, item by item, whether an alarm due now would ring and reach the user. check() queues
 * the caller's callback, and only the first waiting caller asks the player whether sound can be
 * heard. heard() then waits for the wake-up helper's answer for at most two seconds. finish()
 * builds the five checks in a fixed order and hands the same list to every queued caller. text(),
 * line() and allHold() turn a finished list into the command-line report, the window's one line,
 * or a single yes or no.
 */
#include "schedule/ringreadiness.h"

#include "platform/autostart.h"
#include "platform/computerwake.h"
#include "platform/mediaplayer.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

// The player's lines begin so; the status names the item already.
const QString SoundPrefix = QStringLiteral("The alarm sound cannot be heard: ");
const QString WakePrefix = QStringLiteral("Cannot wake the computer from sleep: ");
// How long the wake-up helper is given to say whether it can.
constexpr int kWakeAnswerMs = 2000;

// Returns the line unchanged when it lacks the prefix, so "The alarm sound cannot be heard: the
// output is muted." becomes "the output is muted." and any other line stays whole.
QString withoutPrefix(const QString &line, const QString &prefix)
{
    return line.startsWith(prefix) ? line.mid(prefix.size()) : line;
}

} // namespace

RingReadiness::RingReadiness(Sources sources, QObject *parent) : QObject(parent), mSources(std::move(sources)) {}

void RingReadiness::check(std::function<void(const std::vector<RingCheck> &)> done)
{
    mWaiting.push_back(std::move(done));
    // A caller who arrives while a query is pending only joins the queue, and the one answer goes
    // to all of them.
    if (mWaiting.size() > 1)
        return;
    // The player may answer after this is gone (the window closing meanwhile).
    mSources.player.checkHeard([self = QPointer<RingReadiness>(this)](const QString &problem) {
        if (self)
            self->heard(problem);
    });
}

void RingReadiness::heard(const QString &problem)
{
    // The helper's answer is already in, so there is no wait.
    if (mSources.wake.isKnown()) {
        finish(problem);
        return;
    }
    // A helper just started has not said yet: its word, or the time it was given.
    auto *waited = new QTimer(this);
    waited->setSingleShot(true);
    // Both the helper's signal and the timeout can fire; the shared flag lets only the first of
    // them finish, so finish() runs once and the timer is deleted once.
    const auto settled = std::make_shared<bool>(false);
    const auto settle = [this, waited, settled, problem] {
        if (std::exchange(*settled, true))
            return;
        waited->deleteLater();
        finish(problem);
    };
    // The timer is the connection's context, so deleting it also drops this connection.
    connect(&mSources.wake, &ComputerWake::problemChanged, waited, settle);
    connect(waited, &QTimer::timeout, this, settle);
    waited->start(kWakeAnswerMs);
}

void RingReadiness::finish(const QString &soundProblem)
{
    std::vector<RingCheck> checks;
    checks.push_back({QStringLiteral("Running"), mSources.running ? QString()
                                                                  : QStringLiteral("start Vantrel; nothing rings "
                                                                                   "while it is not running.")});
    const AutostartState login = mSources.autostart.isEnabled();
    checks.push_back({QStringLiteral("Runs at login"),
                      !login.result.ok() ? QStringLiteral("its entry cannot be read (%1).").arg(login.result.reason)
                      : login.enabled    ? QString()
                                         : QStringLiteral("tick \"Load this software on Windows startup\".")});
    checks.push_back({QStringLiteral("Reachable when hidden"),
                      mSources.reachable() ? QString()
                                           : QStringLiteral("this desktop has no tray and no notifications; "
                                                            "keep the window open.")});
    // A sound that cannot reach the ear at all comes first; the file is the next thing to fix.
    const QString heard = soundProblem.isEmpty() ? fileProblem() : withoutPrefix(soundProblem, SoundPrefix);
    checks.push_back({QStringLiteral("Heard"), heard});
    // A helper that is still unknown after the wait is reported in the helper's own prefixed form,
    // so the prefix is stripped below just as it is from a real answer.
    const QString wake =
        mSources.wake.isKnown() ? mSources.wake.problem() : WakePrefix + QStringLiteral("its helper did not answer.");
    checks.push_back({QStringLiteral("Wakes the computer"), withoutPrefix(wake, WakePrefix)});
    // The queue is emptied before the callbacks run, so a callback that calls check() again starts
    // a fresh query instead of joining a finished one.
    for (const auto &waiting : std::exchange(mWaiting, {}))
        waiting(checks);
}

QString RingReadiness::fileProblem() const
{
    // Without a nextSound source, only the player's answer decides the Heard item.
    if (!mSources.nextSound)
        return QString();
    const NextSound sound = mSources.nextSound();
    if (sound.file.isEmpty())
        return QString();
    const QFileInfo file(sound.file);
    // The alarm falls back to another sound then, but not to the one chosen.
    QString what;
    // A path that exists but is a directory or unreadable counts as "cannot be read".
    if (!file.exists())
        what = QStringLiteral("is missing");
    else if (!file.isFile() || !file.isReadable())
        what = QStringLiteral("cannot be read");
    else
        return QString();
    const QString fix = sound.own ? QStringLiteral("choose another in the reminder's editor.")
                                  : QStringLiteral("choose another with \"Change Alarm Sound File\".");
    // For example: "the sound file C:\sounds\bell.wav is missing; choose another with "Change
    // Alarm Sound File"."
    return QStringLiteral("the sound file %1 %2; %3").arg(QDir::toNativeSeparators(sound.file), what, fix);
}

QByteArray RingReadiness::text(const std::vector<RingCheck> &checks)
{
    QString out;
    // Each item gives one line, for example "Running: yes" or "Heard: no: the output is muted.".
    for (const RingCheck &check : checks)
        out += check.item
               + (check.problem.isEmpty() ? QStringLiteral(": yes\n")
                                          : QStringLiteral(": no: ") + check.problem + QLatin1Char('\n'));
    return out.toUtf8();
}

QString RingReadiness::line(const std::vector<RingCheck> &checks)
{
    // The window has room for one: the one that costs most when it fails, then how many more.
    static const QStringList worstFirst{QStringLiteral("Running"), QStringLiteral("Heard"),
                                        QStringLiteral("Reachable when hidden"), QStringLiteral("Runs at login"),
                                        QStringLiteral("Wakes the computer")};
    std::vector<const RingCheck *> failing;
    for (const RingCheck &check : checks)
        if (!check.problem.isEmpty())
            failing.push_back(&check);
    if (failing.empty())
        return QStringLiteral("Alarms will ring and be heard.");
    const auto rank = [](const RingCheck *c) { return worstFirst.indexOf(c->item); };
    const RingCheck *worst = *std::min_element(
        failing.begin(), failing.end(), [&](const RingCheck *a, const RingCheck *b) { return rank(a) < rank(b); });
    // With Heard and Runs at login both failing, Heard ranks first and the line reads "Heard: no:
    // … (1 more)".
    QString line = QStringLiteral("%1: no: %2").arg(worst->item, worst->problem);
    if (failing.size() > 1)
        line += QStringLiteral(" (%1 more)").arg(failing.size() - 1);
    return line;
}

bool RingReadiness::allHold(const std::vector<RingCheck> &checks)
{
    // An empty list holds, since all_of is true when there is nothing to check.
    return std::all_of(checks.begin(), checks.end(), [](const RingCheck &c) { return c.problem.isEmpty(); });
}

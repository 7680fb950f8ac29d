#include "alert/alertpresenter.h"

#include "alert/alertdialog.h"
#include "platform/platform.h"
#include "platform/windowhelpers.h"
#include "platform/windowplacement.h"
#include "schedule/snoozeintervals.h"

#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace {

// The keys of the notification's two buttons, and of its further snoozes: "snooze-600" for ten
// minutes.
const QString ActionSnooze = QStringLiteral("snooze");
const QString ActionStop = QStringLiteral("stop");
const QString ActionSnoozeFor = QStringLiteral("snooze-");
const QString ActionTomorrow = QStringLiteral("snooze-tomorrow");
// Each alert opened over others sits this far right of and below the one before, its title seen.
constexpr int kStackOffset = 32;

} // namespace

AlertPresenter::AlertPresenter(Platform &platform, QWidget &owner, std::function<bool()> ownerShown)
    : mPlatform(platform),
      mOwner(owner),
      mOwnerShown(std::move(ownerShown))
{
    connect(&platform.notifications, &Notifications::actionInvoked, this, [this](int handle, const QString &action) {
        Open *open = find([handle](const Open &o) { return handle != 0 && o.handle == handle; });
        if (!open)
            return;
        AlertDialog *window = open->window;
        if (action == ActionSnooze)
            window->snooze();
        else if (action == ActionStop)
            window->stop();
        else if (action == ActionTomorrow)
            window->snoozeUntilTomorrow();
        else if (action.startsWith(ActionSnoozeFor)) {
            const auto seconds = QStringView(action).mid(ActionSnoozeFor.size()).toInt();
            if (std::any_of(std::begin(SnoozeIntervals), std::end(SnoozeIntervals),
                            [seconds](const SnoozeInterval &i) { return i.seconds == seconds; }))
                window->snoozeFor(seconds);
        }
    });
}

AlertPresenter::~AlertPresenter()
{
    for (const Open &open : mOpen)
        delete open.window;
}

std::unique_ptr<AlertDialog> AlertPresenter::makeWindow()
{
    // A fresh window for every alarm, with its load-time look, whatever became of the last.
    auto window = std::make_unique<AlertDialog>(mPlatform);
    mPlatform.placement.makeTopmost(*window);
    mOwner.winId();
    window->setOwner(mOwner.windowHandle(), mOwnerShown);
    return window;
}

void AlertPresenter::prepare()
{
    if (!mNext)
        mNext = makeWindow();
}

void AlertPresenter::show(int alert, const QString &message, const QString &notice, const QDateTime &due)
{
    AlertDialog *window = (mNext ? std::move(mNext) : makeWindow()).release();
    // The sound starts afresh with the first alert: what it said before was about another.
    if (mOpen.empty())
        mSoundProblem.clear();
    window->setMessage(message);
    window->setNotice(notice);
    window->setSoundProblem(mSoundProblem);
    if (due.isValid())
        window->setTomorrowTime(due.time());
    WindowHelpers::centerWindow(mPlatform.placement, *window);
    const int offset = kStackOffset * int(mOpen.size());
    mPlatform.placement.move(*window, window->x() + offset, window->y() + offset);
    QString body = QString(message).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (!notice.isEmpty())
        body += QLatin1Char('\n') + notice;
    const QStringList actions{ActionSnooze, QStringLiteral("Snooze"), ActionStop, QStringLiteral("Stop")};
    // Where only a third button fits (GNOME Shell), the one that the default snooze is least like.
    QStringList more{ActionTomorrow, AlertDialog::tomorrowCaption(window->tomorrowTime())};
    for (const SnoozeInterval &interval : SnoozeIntervals)
        more << ActionSnoozeFor + QString::number(interval.seconds)
             << QStringLiteral("Snooze ") + AlertDialog::intervalCaption(interval.seconds);
    mOpen.push_back(Open{alert, window, {QStringLiteral("Vantrel"), body, actions, true, more}});
    connect(window, &AlertDialog::snoozed, this,
            [this, alert] { answered(alert, [this, alert] { emit snoozed(alert); }); });
    connect(window, &AlertDialog::stopped, this,
            [this, alert] { answered(alert, [this, alert] { emit stopped(alert); }); });
    connect(window, &AlertDialog::snoozedFor, this, [this, alert](int seconds) {
        answered(alert, [this, alert, seconds] { emit snoozedFor(alert, seconds); });
    });
    connect(window, &AlertDialog::snoozedUntil, this, [this, alert](const QDateTime &end) {
        answered(alert, [this, alert, end] { emit snoozedUntil(alert, end); });
    });
    // Sent once the alert is up, so that it never delays the alert.
    QTimer::singleShot(0, window, [this, alert] {
        if (Open *open = find([alert](const Open &o) { return o.alert == alert; }))
            open->handle = mPlatform.notifications.show(withSoundProblem(*open));
    });
    window->present();
    emit openChanged();
}

AlertPresenter::Open *AlertPresenter::find(const std::function<bool(const Open &)> &which)
{
    const auto it = std::find_if(mOpen.begin(), mOpen.end(), which);
    return it == mOpen.end() ? nullptr : &*it;
}

void AlertPresenter::answered(int alert, const std::function<void()> &answer)
{
    const auto it = std::find_if(mOpen.begin(), mOpen.end(), [alert](const Open &o) { return o.alert == alert; });
    const Open closed = *it;
    mOpen.erase(it);
    if (closed.handle != 0)
        mPlatform.notifications.close(closed.handle);
    // It is still inside its own button's click.
    closed.window->deleteLater();
    emit openChanged();
    answer();
    // The next one is built after this one is gone, out of any alarm's way.
    QMetaObject::invokeMethod(this, &AlertPresenter::prepare, Qt::QueuedConnection);
}

void AlertPresenter::answerAll(bool snooze)
{
    // Each answer takes its alert out of the list.
    for (const Open &open : std::vector<Open>(mOpen))
        snooze ? open.window->snooze() : open.window->stop();
}

void AlertPresenter::followOwner()
{
    for (const Open &open : mOpen)
        open.window->followOwner();
}

void AlertPresenter::comeToFront()
{
    // The newest last, so that it has the focus.
    for (const Open &open : mOpen)
        open.window->comeToFront();
}

void AlertPresenter::setSoundProblem(const QString &problem)
{
    if (problem == std::exchange(mSoundProblem, problem))
        return;
    for (const Open &open : mOpen) {
        open.window->setSoundProblem(problem);
        if (open.handle != 0)
            mPlatform.notifications.update(open.handle, withSoundProblem(open));
    }
}

Notifications::Notification AlertPresenter::withSoundProblem(const Open &open) const
{
    Notifications::Notification note = open.note;
    if (!mSoundProblem.isEmpty())
        note.body += QLatin1Char('\n') + mSoundProblem;
    return note;
}

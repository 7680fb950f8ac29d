#include "alert/alertpresenter.h"

#include "alert/alertdialog.h"
#include "platform/platform.h"
#include "platform/windowhelpers.h"
#include "platform/windowplacement.h"

#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace {

// The keys of the notification's two buttons.
const QString ActionSnooze = QStringLiteral("snooze");
const QString ActionStop = QStringLiteral("stop");
// Each alert opened over others sits this far right of and below the one before, so that every
// one shows its title.
constexpr int kStackOffset = 32;

} // namespace

AlertPresenter::AlertPresenter(Platform &platform, QWidget &owner, std::function<bool()> ownerShown, QObject *parent)
    : QObject(parent),
      mPlatform(platform),
      mOwner(owner),
      mOwnerShown(std::move(ownerShown))
{
    connect(&platform.notifications, &Notifications::actionInvoked, this, &AlertPresenter::notificationAnswered);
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
    WindowHelpers::makeTopmost(mPlatform.placement, *window);
    mOwner.winId();
    window->setOwner(mOwner.windowHandle(), mOwnerShown);
    return window;
}

void AlertPresenter::prepare()
{
    if (!mNext)
        mNext = makeWindow();
}

void AlertPresenter::show(int alert, const QString &message, const QString &notice)
{
    AlertDialog *window = (mNext ? std::move(mNext) : makeWindow()).release();
    // The sound starts afresh with the first alert: what it said before is about another.
    if (mOpen.empty())
        mSoundProblem.clear();
    window->setMessage(message);
    window->setNotice(notice);
    window->setSoundProblem(mSoundProblem);
    WindowHelpers::centerWindow(mPlatform.placement, *window);
    if (!mOpen.empty()) {
        const int step = kStackOffset * int(mOpen.size());
        mPlatform.placement.move(*window, window->x() + step, window->y() + step);
    }
    mOpen.push_back(Open{alert, message, notice, window, 0});
    connect(window, &AlertDialog::snoozed, this, [this, alert] { answered(alert, true); });
    connect(window, &AlertDialog::stopped, this, [this, alert] { answered(alert, false); });
    // Sent once the alert is up, so that it never delays the alert.
    QTimer::singleShot(0, window, [this, alert] {
        if (Open *open = find(alert); open && open->notification == 0)
            open->notification = mPlatform.notifications.show(notificationOf(*open));
    });
    window->present();
    emit openChanged();
}

AlertPresenter::Open *AlertPresenter::find(int alert)
{
    const auto it = std::find_if(mOpen.begin(), mOpen.end(), [alert](const Open &open) { return open.alert == alert; });
    return it == mOpen.end() ? nullptr : &*it;
}

void AlertPresenter::notificationAnswered(int handle, const QString &action)
{
    const auto it =
        std::find_if(mOpen.begin(), mOpen.end(), [handle](const Open &open) { return open.notification == handle; });
    if (handle == 0 || it == mOpen.end())
        return;
    if (action == ActionSnooze)
        it->window->snooze();
    else if (action == ActionStop)
        it->window->stop();
}

void AlertPresenter::answered(int alert, bool snooze)
{
    Open *open = find(alert);
    if (!open)
        return;
    const Open closed = *open;
    mOpen.erase(mOpen.begin() + (open - mOpen.data()));
    if (closed.notification != 0)
        mPlatform.notifications.close(closed.notification);
    // It is still inside its own button's click.
    closed.window->deleteLater();
    emit openChanged();
    if (snooze)
        emit snoozed(alert);
    else
        emit stopped(alert);
    // The next one is built after this one is gone, out of any alarm's way.
    QMetaObject::invokeMethod(this, &AlertPresenter::prepare, Qt::QueuedConnection);
}

AlertDialog *AlertPresenter::newest() const
{
    return mOpen.empty() ? nullptr : mOpen.back().window;
}

void AlertPresenter::snoozeAll()
{
    // Each answer takes its alert out of the list.
    for (const Open &open : std::vector<Open>(mOpen))
        open.window->snooze();
}

void AlertPresenter::stopAll()
{
    for (const Open &open : std::vector<Open>(mOpen))
        open.window->stop();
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
        if (open.notification != 0)
            mPlatform.notifications.update(open.notification, notificationOf(open));
    }
}

Notifications::Notification AlertPresenter::notificationOf(const Open &open) const
{
    QString body = open.message;
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QString &line : {open.notice, mSoundProblem}) {
        if (!line.isEmpty())
            body += QLatin1Char('\n') + line;
    }
    return {QStringLiteral("Vantrel"),
            body,
            {ActionSnooze, QStringLiteral("Snooze"), ActionStop, QStringLiteral("Stop")},
            true};
}

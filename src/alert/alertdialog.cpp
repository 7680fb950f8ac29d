#include "alert/alertdialog.h"

#include "alert/snoozetimedialog.h"
#include "platform/clock.h"
#include "platform/filesystem.h"
#include "platform/focusring.h"
#include "platform/formlayout.h"
#include "platform/platform.h"
#include "platform/windowhelpers.h"
#include "platform/windowplacement.h"
#include "schedule/snoozeintervals.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QWindow>

using namespace WindowHelpers;
using FormLayout::place;

AlertDialog::AlertDialog(Platform &platform, QWidget *parent)
    // A title bar without a close box: the two buttons are the only ways out.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      mPlatform(platform)
{
    setObjectName(QStringLiteral("AlertDialog"));
    setWindowTitle(QStringLiteral(" Reminder"));
    setAccessibleName(QStringLiteral("Reminder"));
    FormLayout::fixSize(*this, 8040, 3720);

    messageView = new QPlainTextEdit(this);
    messageView->setObjectName(QStringLiteral("messageView"));
    messageView->setAccessibleName(QStringLiteral("Reminder message"));
    place(*messageView, 120, 120, 7800, 2985);
    // Selectable and copyable, never changeable.
    messageView->setReadOnly(true);
    messageView->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    messageView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    messageView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    messageView->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QPalette red = messageView->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        red.setColor(group, QPalette::Text, QColor(0xFF, 0x00, 0x00));
    messageView->setPalette(red);

    noticeLabel = new QLabel(this);
    noticeLabel->setObjectName(QStringLiteral("noticeLabel"));
    noticeLabel->setTextFormat(Qt::PlainText);
    noticeLabel->hide();

    snoozeButton = new QPushButton(QStringLiteral("S&nooze"), this);
    snoozeButton->setObjectName(QStringLiteral("snoozeButton"));
    snoozeButton->setAccessibleName(QStringLiteral("Snooze"));
    place(*snoozeButton, 120, 3210, 3435, 405);
    // Enter snoozes: a stray keypress brings the alarm back rather than ending it.
    snoozeButton->setDefault(true);
    // Down on "Snooze" opens the menu beside it, as on a split button.
    snoozeButton->installEventFilter(this);

    // The caption is never shown, only the arrow: it gives the menu its key, Alt+F.
    snoozeMenuButton = new QToolButton(this);
    snoozeMenuButton->setObjectName(QStringLiteral("snoozeMenuButton"));
    snoozeMenuButton->setText(QStringLiteral("Snooze &for\u2026"));
    snoozeMenuButton->setAccessibleName(QStringLiteral("Snooze for\u2026"));
    snoozeMenuButton->setToolTip(QStringLiteral("Snooze for another time (Alt+F)"));
    snoozeMenuButton->setArrowType(Qt::DownArrow);
    snoozeMenuButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Opened by hand, not as the button's own menu: that would draw a second, smaller arrow.
    connect(snoozeMenuButton, &QToolButton::pressed, this, &AlertDialog::openSnoozeMenu);
    place(*snoozeMenuButton, 3585, 3210, 375, 405);
    buildSnoozeMenu();

    stopButton = new QPushButton(QStringLiteral("&Stop"), this);
    stopButton->setObjectName(QStringLiteral("stopButton"));
    stopButton->setAccessibleName(QStringLiteral("Stop"));
    place(*stopButton, 4080, 3210, 3840, 405);

    setTabOrder(messageView, snoozeButton);
    setTabOrder(snoozeButton, snoozeMenuButton);
    setTabOrder(snoozeMenuButton, stopButton);

    connect(snoozeButton, &QPushButton::clicked, this, &AlertDialog::snooze);
    connect(stopButton, &QPushButton::clicked, this, &AlertDialog::stop);

    applyProgramFonts(*this);
    snoozeMenuButton->setPalette(snoozeButton->palette());
    FocusRing::attach(*this);

    setUpWindow();

    mRemapTimer.setSingleShot(true);
    mRemapTimer.setInterval(kRemapDelayMs);
    connect(&mRemapTimer, &QTimer::timeout, this, &AlertDialog::remapIfCovered);
    mRemapEvery.setInterval(kRemapEveryMs);
    // Focused and drawn, it stays where it is: each map lets the compositor place it anew.
    connect(&mRemapEvery, &QTimer::timeout, this, &AlertDialog::lookAgain);
}

void AlertDialog::buildSnoozeMenu()
{
    snoozeMenu = new QMenu(snoozeMenuButton);
    snoozeMenu->setObjectName(QStringLiteral("snoozeMenu"));
    snoozeMenu->setAccessibleName(QStringLiteral("Snooze for"));
    for (const SnoozeInterval &interval : SnoozeIntervals) {
        const int seconds = interval.seconds;
        connect(snoozeMenu->addAction(intervalCaption(seconds)), &QAction::triggered, this,
                [this, seconds] { snoozeFor(seconds); });
    }
    snoozeMenu->addSeparator();
    mTomorrowAction = snoozeMenu->addAction(QString());
    connect(mTomorrowAction, &QAction::triggered, this, &AlertDialog::snoozeUntilTomorrow);
    connect(snoozeMenu->addAction(QStringLiteral("&Other time\u2026")), &QAction::triggered, this,
            &AlertDialog::chooseOtherTime);
    // Until told the alarm's own time: the time it rings at, to the minute.
    const QTime now = mPlatform.clock.now().time();
    setTomorrowTime(QTime(now.hour(), now.minute()));
}

void AlertDialog::openSnoozeMenu()
{
    if (closeAllowed() || snoozeMenu->isVisible())
        return;
    snoozeMenu->popup(snoozeMenuButton->mapToGlobal(QPoint(0, snoozeMenuButton->height())));
}

QString AlertDialog::intervalCaption(int seconds)
{
    if (seconds < 3600)
        return QStringLiteral("%1 minutes").arg(seconds / 60);
    return seconds == 3600 ? QStringLiteral("1 hour") : QStringLiteral("%1 hours").arg(seconds / 3600);
}

QString AlertDialog::tomorrowCaption(const QTime &time)
{
    return QStringLiteral("Until tomorrow %1").arg(time.toString(QStringLiteral("HH:mm")));
}

void AlertDialog::setTomorrowTime(const QTime &time)
{
    mTomorrowTime = QTime(time.hour(), time.minute());
    mTomorrowAction->setText(
        tomorrowCaption(mTomorrowTime).replace(QStringLiteral("tomorrow"), QStringLiteral("&tomorrow")));
}

void AlertDialog::lookAgain()
{
    if (needsRemap())
        comeToFront();
}

void AlertDialog::present()
{
    applyTies();
    ++mMapsUnfocused;
    show();
    if (mPlatform.placement.raisesByRemapping())
        mRemapEvery.start();
}

void AlertDialog::comeToFront()
{
    if (mPlatform.placement.raisesByRemapping() && isVisible()) {
        remap();
        return;
    }
    raise();
    activateWindow();
}

void AlertDialog::remap()
{
    mLastRemap.start();
    hide();
    // Ties change only while it is off the screen.
    applyTies();
    ++mMapsUnfocused;
    show();
}

void AlertDialog::setOwner(QWindow *owner, std::function<bool()> ownerShown)
{
    mOwner = owner;
    mOwnerShown = std::move(ownerShown);
    followOwner();
}

void AlertDialog::followOwner()
{
    if (!isVisible()) {
        applyTies();
        return;
    }
    if (wantsTies() != isTiedToOwner() && !closeAllowed())
        remap();
}

bool AlertDialog::wantsTies() const
{
    if (!mOwner)
        return false;
    return !mPlatform.placement.raisesByRemapping() || !mOwnerShown || mOwnerShown();
}

bool AlertDialog::isTiedToOwner() const
{
    return mOwner && windowHandle() && windowHandle()->transientParent() == mOwner;
}

void AlertDialog::applyTies()
{
    const bool tied = wantsTies();
    // The native windows only: the owner's skin stays off the alert. Both must exist for it,
    // the owner also when it has never been on screen.
    winId();
    windowHandle()->setTransientParent(tied ? mOwner : nullptr);
    // Modal to its owner only: an application-modal alert would also block the tray icon's
    // window on X11, and a click there must still bring the owner up behind the alert. Apart
    // from it (Wayland, where the tray has no window), it blocks the whole program instead.
    setWindowModality(tied ? Qt::WindowModal : Qt::ApplicationModal);
}

void AlertDialog::exposureChanged(bool exposed)
{
    mExposed = exposed;
    // Not drawn while unanswered: on Wayland only a fresh map may bring it back.
    if (!exposed && mPlatform.placement.raisesByRemapping() && needsRemap())
        mRemapTimer.start(kRemapDelayMs);
}

bool AlertDialog::needsRemap() const
{
    // For the focus it tries once: a compositor that gave none on the last map (GNOME gives
    // none without the user's input) would only place it elsewhere each time. Another alert
    // with the focus keeps it: two would take it from each other for ever.
    const bool focusWanted =
        !isActiveWindow() && mMapsUnfocused == 0 && !qobject_cast<AlertDialog *>(QApplication::activeWindow());
    // Its menu or its "Other time…" is in use: a remap would take it away.
    const bool asking = snoozeMenu->isVisible() || (mOtherTime && mOtherTime->isVisible());
    return isVisible() && !closeAllowed() && !asking && (!mExposed || focusWanted);
}

void AlertDialog::remapIfCovered()
{
    if (!needsRemap())
        return;
    // Two windows that both insist would otherwise take turns for ever.
    if (mLastRemap.isValid() && mLastRemap.elapsed() < kRemapMinIntervalMs) {
        mRemapTimer.start(int(kRemapMinIntervalMs - mLastRemap.elapsed()));
        return;
    }
    comeToFront();
}

void AlertDialog::setMessage(const QString &message)
{
    messageView->setPlainText(message);
    setAccessibleDescription(message);
}

void AlertDialog::setNotice(const QString &notice)
{
    mNotice = notice;
    showNotices();
}

void AlertDialog::setSoundProblem(const QString &problem)
{
    mSoundProblem = problem;
    showNotices();
}

void AlertDialog::showNotices()
{
    QStringList lines;
    for (const QString &line : {mNotice, mSoundProblem}) {
        if (!line.isEmpty())
            lines << line;
    }
    // The message gives up a line to each notice.
    const int lineTwips = 300;
    const int linesTwips = int(lines.size()) * lineTwips;
    place(*messageView, 120, 120, 7800, lines.isEmpty() ? 2985 : 2985 - linesTwips - 45);
    place(*noticeLabel, 120, 3120 - linesTwips, 7800, linesTwips);
    noticeLabel->setText(lines.join(QLatin1Char('\n')));
    noticeLabel->setVisible(!lines.isEmpty());
    const QString message = messageView->toPlainText();
    setAccessibleDescription(lines.isEmpty() ? message : message + QLatin1Char('\n') + lines.join(QLatin1Char('\n')));
}

AlertDialog::~AlertDialog()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

void AlertDialog::setUpWindow()
{
    setButtonFaceColors(*this);
    setWindowIcon(programIcon());
    installProgramPointer(*this, mPlatform.files);
    snoozeMenuButton->setCursor(snoozeButton->cursor());
    centerWindow(mPlatform.placement, *this);
}

void AlertDialog::snooze()
{
    if (unload())
        emit snoozed();
}

void AlertDialog::stop()
{
    if (unload())
        emit stopped();
}

void AlertDialog::snoozeFor(int seconds)
{
    if (unload())
        emit snoozedFor(seconds);
}

void AlertDialog::snoozeUntil(const QDateTime &end)
{
    if (unload())
        emit snoozedUntil(end);
}

void AlertDialog::snoozeUntilTomorrow()
{
    // Tomorrow as of the answer, not of the ring: an alert left open past midnight means the
    // day after it.
    snoozeUntil(QDateTime(mPlatform.clock.now().date().addDays(1), mTomorrowTime));
}

void AlertDialog::chooseOtherTime()
{
    if (mOtherTime || closeAllowed())
        return;
    // Open, not exec: an answer from the notification may close the alert, and this with it,
    // while it is asked.
    mOtherTime = new SnoozeTimeDialog(mPlatform.clock, this);
    mOtherTime->setAttribute(Qt::WA_DeleteOnClose);
    applyProgramFonts(*mOtherTime);
    setButtonFaceColors(*mOtherTime);
    mPlatform.placement.makeTopmost(*mOtherTime);
    connect(mOtherTime, &SnoozeTimeDialog::chosenMoment, this, &AlertDialog::snoozeUntil);
    mOtherTime->open();
}

bool AlertDialog::unload()
{
    // Answered once: a second answer (the notification's, the tray's) finds it closed.
    if (mUnloading)
        return false;
    mUnloading = true;
    mRemapEvery.stop();
    done(QDialog::Accepted);
    return true;
}

bool AlertDialog::closeAllowed() const
{
    return mUnloading || mSessionEnding || QCoreApplication::closingDown();
}

void AlertDialog::reject()
{
    if (closeAllowed())
        QDialog::reject();
}

void AlertDialog::closeEvent(QCloseEvent *event)
{
    if (closeAllowed())
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void AlertDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A quit of the whole application (session end) is the one outside close let through; the
    // alert listens for it only while it is up.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
    if (QWindow *window = windowHandle())
        window->installEventFilter(this);
    // Some desktops ignore always-on-top; asking for attention still brings it forward.
    if (!mPlatform.placement.raisesByRemapping()) {
        raise();
        activateWindow();
    }
    QApplication::alert(this);
}

void AlertDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Covered by another window while unanswered: on Wayland nothing keeps it on top, so it
    // maps itself again; elsewhere it stays on top by itself.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        mMapsUnfocused = 0;
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible() && !closeAllowed()
        && mPlatform.placement.raisesByRemapping())
        mRemapTimer.start(kRemapDelayMs);
    // It asks for no minimise button, yet a window manager may minimise it anyway, also together
    // with the main window it belongs to: an iconified alert leaves the sound looping and the
    // main window blocked with nothing to say why.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) && !closeAllowed())
        QMetaObject::invokeMethod(this, &AlertDialog::comeBack, Qt::QueuedConnection);
}

void AlertDialog::comeBack()
{
    // Out of the state change first: the window manager is still iconifying it.
    if (!isVisible() || !(windowState() & Qt::WindowMinimized) || closeAllowed())
        return;
    showNormal();
    comeToFront();
}

bool AlertDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == snoozeButton && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down) {
        openSnoozeMenu();
        return true;
    }
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance())
        mSessionEnding = true;
    // Qt has set the window's exposure by the time the event is delivered.
    if (event->type() == QEvent::Expose && watched == windowHandle())
        exposureChanged(windowHandle()->isExposed());
    return QDialog::eventFilter(watched, event);
}

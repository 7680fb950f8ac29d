#include "mainwindow/mainwindow.h"

#include "alert/alertdialog.h"
#include "calendar/calendarimportjob.h"
#include "calendar/calendartransfer.h"
#include "editor/remindereditor.h"
#include "mainwindow/startatlogin.h"
#include "mainwindow/synccontroller.h"
#include "mainwindow/syncdialog.h"
#include "platform/clock.h"
#include "platform/computerwake.h"
#include "platform/datetext.h"
#include "platform/errorlocations.h"
#include "platform/errorreport.h"
#include "platform/filedialog.h"
#include "platform/filesystem.h"
#include "platform/focusring.h"
#include "platform/formlayout.h"
#include "platform/mediaplayer.h"
#include "platform/messageboxes.h"
#include "platform/notifications.h"
#include "platform/platform.h"
#include "platform/randomsource.h"
#include "platform/shell.h"
#include "platform/skinengine.h"
#include "platform/startuptrace.h"
#include "platform/trayicon.h"
#include "platform/windowhelpers.h"
#include "platform/windowplacement.h"
#include "schedule/alarmcycle.h"
#include "schedule/ringreadiness.h"
#include "splash/splash.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QWindow>

#include <utility>

using FormLayout::pixels;
using FormLayout::place;
using WindowHelpers::button;
using WindowHelpers::named;

namespace {

const QString HomePage = QStringLiteral("https://www.kestrum.com/");
// The keys of the tray menu's commands.
const QString TrayShow = QStringLiteral("show");
const QString TraySnooze = QStringLiteral("snooze");
const QString TrayStop = QStringLiteral("stop");
const QString TrayQuit = QStringLiteral("quit");
const QString CalendarFilter = QStringLiteral("iCalendar (*.ics)");

} // namespace

MainWindow::MainWindow(Platform &platform, QWidget *parent)
    : QWidget(parent),
      mPlatform(platform),
      mPreferences(platform.settings)
{
    buildControls();
    StartupTrace::mark("controls");
    mCycle = std::make_unique<AlarmCycle>(platform, mStore, *this);
    mAlerts = std::make_unique<AlertPresenter>(platform, *this, [this] { return isShownOnScreen(); });
    connect(mAlerts.get(), &AlertPresenter::snoozed, mCycle.get(), &AlarmCycle::alertSnoozed);
    connect(mAlerts.get(), &AlertPresenter::stopped, mCycle.get(), &AlarmCycle::alertStopped);
    connect(mAlerts.get(), &AlertPresenter::snoozedFor, mCycle.get(), &AlarmCycle::alertSnoozedFor);
    connect(mAlerts.get(), &AlertPresenter::snoozedUntil, mCycle.get(), &AlarmCycle::alertSnoozedUntil);
    connect(mAlerts.get(), &AlertPresenter::openChanged, this, &MainWindow::updateTrayMenu);
    mReadiness = std::make_unique<RingReadiness>(
        RingReadiness::Sources{true, platform.autostart, platform.player, platform.computerWake,
                               [&platform] { return platform.tray.isAvailable() || platform.notifications.isServed(); },
                               [this] {
                                   const QString own = mCycle->nextDetails().sound;
                                   return RingReadiness::NextSound{own.isEmpty() ? alarmFile() : own, !own.isEmpty()};
                               }});
    connect(mCycle.get(), &AlarmCycle::wakeMomentChanged, this,
            [&platform](const QDateTime &at) { platform.computerWake.arm(at); });
    connect(&platform.computerWake, &ComputerWake::problemChanged, this, &MainWindow::refreshRingStatus);
    connect(&platform.notifications, &Notifications::servedChanged, this, &MainWindow::refreshRingStatus);
    connect(&platform.tray, &TrayIcon::availabilityChanged, this, &MainWindow::refreshRingStatus);
    // Not on screen yet: nothing ticks until it is.
    mCycle->setDisplayed(false);
    platform.player.setAudibilityHandler([this](const QString &problem) { soundAudibilityChanged(problem); });
    connect(&mCycle->sound(), &AlarmSound::unheard, this, &MainWindow::soundAudibilityChanged);
    mStartAtLogin = std::make_unique<StartAtLogin>(platform.autostart, platform.messages);
    splash = new Splash(platform.settings, platform.files, platform.placement);
    mSync = std::make_unique<SyncController>(platform, mStore);
    connect(mSync.get(), &SyncController::statusChanged, this, &MainWindow::showSyncStatus);
    mSync->askPassword = [this]() -> std::optional<QString> {
        bool ok = false;
        const SyncAccount &account = mSync->account();
        const QString password = QInputDialog::getText(
            this, QStringLiteral("Sync"),
            WindowHelpers::plainAutoText(
                QStringLiteral("Password for %1 at %2:").arg(account.user, account.collection.host())),
            QLineEdit::Password, QString(), &ok);
        return ok ? std::optional<QString>(password) : std::nullopt;
    };
    // The server's changes show as any other change does.
    connect(mSync.get(), &SyncController::remindersChanged, this, [this] {
        reloadReminders();
        selectNextReminder();
    });
    endProgram = [] { QCoreApplication::exit(0); };
    showModal = [](QWidget &editor) {
        if (auto *dialog = qobject_cast<QDialog *>(&editor))
            dialog->exec();
    };

    connect(addButton, &QPushButton::clicked, this, &MainWindow::addReminder);
    connect(deleteButton, &QPushButton::clicked, this, &MainWindow::deleteReminder);
    connect(editButton, &QPushButton::clicked, this, &MainWindow::editReminder);
    connect(testSoundButton, &QPushButton::clicked, this, &MainWindow::testSound);
    connect(changeSoundButton, &QPushButton::clicked, this, &MainWindow::changeSound);
    connect(sampleButton, &QPushButton::clicked, this, &MainWindow::loadSample);
    connect(importButton, &QPushButton::clicked, this, &MainWindow::importCalendar);
    connect(exportButton, &QPushButton::clicked, this, &MainWindow::exportCalendar);
    connect(syncButton, &QPushButton::clicked, this, &MainWindow::openSync);
    // A tick from code runs the reaction just as a click does.
    connect(startAtLoginBox, &QCheckBox::toggled, this, &MainWindow::startAtLoginToggled);
    connect(startHiddenBox, &QCheckBox::toggled, this, &MainWindow::startHiddenToggled);
    connect(soundFileEdit, &QLineEdit::textChanged, this, &MainWindow::soundFileChanged);
    // Every click counts, also on the row already selected; arrow keys count through the
    // selection change. A press that changes the selection is counted there, not twice.
    connect(snoozeIntervalList, &QTreeWidget::itemSelectionChanged, this, [this] {
        mSnoozeIntervalPressCounted = QApplication::mouseButtons() != Qt::NoButton;
        snoozeIntervalClicked();
    });
    connect(snoozeIntervalList, &QTreeWidget::itemClicked, this, [this] {
        if (!std::exchange(mSnoozeIntervalPressCounted, false))
            snoozeIntervalClicked();
    });
    connect(reminderView, &QTreeView::doubleClicked, this, &MainWindow::editReminder);
    // Enter on a row edits it, Delete asks to delete it, the desktop's New key adds a reminder.
    const auto listKey = [this](const QKeySequence &key, void (MainWindow::*command)()) {
        auto *shortcut = new QShortcut(key, reminderView);
        shortcut->setContext(Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, command);
    };
    listKey(QKeySequence(Qt::Key_Return), &MainWindow::editReminder);
    listKey(QKeySequence(Qt::Key_Enter), &MainWindow::editReminder);
    listKey(QKeySequence::Delete, &MainWindow::deleteReminder);
    connect(new QShortcut(QKeySequence::New, this), &QShortcut::activated, this, &MainWindow::addReminder);
    connect(&platform.tray, &TrayIcon::clicked, this, &MainWindow::bringToFront);
    connect(&platform.tray, &TrayIcon::menuChosen, this, &MainWindow::trayCommand);
    connect(&platform.tray, &TrayIcon::menuAboutToShow, this, &MainWindow::updateTrayMenu);
}

MainWindow::~MainWindow()
{
    delete splash;
}

void MainWindow::buildControls()
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("MainWindow"));
    // Fixed single border with a minimise button and no maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    // The controls sit on a page of fixed size. The window shows all of it where the screen
    // has room, and scrolls it where the screen is smaller (a large scale factor).
    mScroller = new QScrollArea(this);
    mScroller->setObjectName(QStringLiteral("pageScroller"));
    mScroller->setFrameShape(QFrame::NoFrame);
    mScroller->setWidgetResizable(false);
    mScroller->setFocusPolicy(Qt::NoFocus);
    mPage = new QWidget;
    mPage->setObjectName(QStringLiteral("page"));
    FormLayout::fixSize(*mPage, 8040, 8610);
    mPage->setPalette(white);
    mPage->setAutoFillBackground(true);
    mScroller->setWidget(mPage);
    fitToScreen();

    soundBox = named(new QGroupBox(QStringLiteral("Alarm Sound File"), mPage), QStringLiteral("soundBox"),
                     QStringLiteral("Alarm Sound File"));
    place(*soundBox, 120, 120, 7800, 1335);
    soundFileEdit = named(new QLineEdit(soundBox), QStringLiteral("soundFileEdit"), QStringLiteral("Alarm sound file"));
    soundFileEdit->setReadOnly(true);
    place(*soundFileEdit, 240, 300, 7335, 345);
    changeSoundButton =
        button(soundBox, QStringLiteral("changeSoundButton"), QStringLiteral("&Change Alarm Sound File"));
    place(*changeSoundButton, 240, 750, 3600, 405);
    testSoundButton = button(soundBox, QStringLiteral("testSoundButton"), QStringLiteral("&Test Alarm Sound"));
    place(*testSoundButton, 3960, 750, 3600, 405);

    reminderView = named(new QTreeView(mPage), QStringLiteral("reminderView"), QStringLiteral("Reminders"));
    reminderView->setModel(&mList);
    reminderView->setRootIsDecorated(false);
    reminderView->setUniformRowHeights(true);
    reminderView->setAllColumnsShowFocus(true);
    reminderView->setSelectionMode(QAbstractItemView::SingleSelection);
    reminderView->setSelectionBehavior(QAbstractItemView::SelectRows);
    reminderView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    reminderView->setTextElideMode(Qt::ElideRight);
    reminderView->header()->setStretchLastSection(false);
    place(*reminderView, 120, 1545, 7800, 1815);
    // Rows in the regular weight: five columns must share the list's width and stay readable.
    QFont listFont(QStringLiteral("Arial"), 9, QFont::Normal);
    reminderView->setFont(listFont);

    addButton = button(mPage, QStringLiteral("addButton"), QStringLiteral("&Add New Reminder"));
    place(*addButton, 120, 3465, 3840, 405);
    editButton = button(mPage, QStringLiteral("editButton"), QStringLiteral("&Edit Selected Reminder"));
    place(*editButton, 4080, 3465, 3840, 405);
    deleteButton = button(mPage, QStringLiteral("deleteButton"), QStringLiteral("&Delete Selected Reminder"));
    place(*deleteButton, 120, 3960, 3840, 405);
    sampleButton = button(mPage, QStringLiteral("sampleButton"), QStringLiteral("&Load Sample/Example Reminder"));
    place(*sampleButton, 4080, 3960, 3840, 405);
    // Three to the row: the calendar commands side by side.
    importButton = button(mPage, QStringLiteral("importButton"), QStringLiteral("&Import\u2026"));
    place(*importButton, 120, 4455, 2520, 405);
    exportButton = button(mPage, QStringLiteral("exportButton"), QStringLiteral("E&xport\u2026"));
    place(*exportButton, 2760, 4455, 2520, 405);
    syncButton = button(mPage, QStringLiteral("syncButton"), QStringLiteral("&Sync\u2026"));
    place(*syncButton, 5400, 4455, 2520, 405);

    snoozeIntervalList =
        named(new QTreeWidget(mPage), QStringLiteral("snoozeIntervalList"), QStringLiteral("Alarm frequency"));
    snoozeIntervalList->setRootIsDecorated(false);
    snoozeIntervalList->setSelectionMode(QAbstractItemView::SingleSelection);
    snoozeIntervalList->header()->setStretchLastSection(false);
    place(*snoozeIntervalList, 120, 4965, 7800, 1815);

    startupBox = named(new QGroupBox(QStringLiteral("Startup Option"), mPage), QStringLiteral("startupBox"),
                       QStringLiteral("Startup Option"));
    place(*startupBox, 120, 6840, 7800, 735);
    startAtLoginBox = named(new QCheckBox(QStringLiteral("Load this software on &Windows startup"), startupBox),
                            QStringLiteral("startAtLoginBox"), QStringLiteral("Load this software on Windows startup"));
    place(*startAtLoginBox, 240, 300, 3930, 285);
    startHiddenBox = named(new QCheckBox(QStringLiteral("&Minimized to system tray"), startupBox),
                           QStringLiteral("startHiddenBox"), QStringLiteral("Minimized to system tray"));
    place(*startHiddenBox, 4320, 300, 2580, 285);
    startHiddenBox->setVisible(false);

    countdownBox = named(new CountdownBox(QStringLiteral("Next alarm will play in"), mPage),
                         QStringLiteral("countdownBox"), QStringLiteral("Next alarm"));
    place(*countdownBox, 120, 7635, 7800, 855);
    snoozeProgress =
        named(new QProgressBar(countdownBox), QStringLiteral("snoozeProgress"), QStringLiteral("Snooze progress"));
    snoozeProgress->setTextVisible(false);
    snoozeProgress->setRange(0, 100);
    snoozeProgress->setValue(0);
    place(*snoozeProgress, 240, 300, 7320, 405);

    syncStatusLine = named(new QLabel(mPage), QStringLiteral("syncStatusLine"), QStringLiteral("Sync"));
    place(*syncStatusLine, 120, 8550, 7800, 285);
    syncStatusLine->setFocusPolicy(Qt::TabFocus);
    syncStatusLine->setTextFormat(Qt::PlainText);
    syncStatusLine->setVisible(false);

    ringStatusLine = named(new QLabel(mPage), QStringLiteral("ringStatusLine"), QStringLiteral("Will it ring"));
    place(*ringStatusLine, 120, 8550, 7800, 285);
    ringStatusLine->setFocusPolicy(Qt::TabFocus);
    ringStatusLine->setTextFormat(Qt::PlainText);
    ringStatusLine->setVisible(false);

    for (QGroupBox *frame : std::initializer_list<QGroupBox *>{countdownBox, soundBox, startupBox}) {
        QPalette p = frame->palette();
        p.setColor(QPalette::Window, Qt::white);
        frame->setPalette(p);
        frame->setAutoFillBackground(true);
    }
    WindowHelpers::applyProgramFonts(*this);
    FocusRing::attach(*this);
}

void MainWindow::fitToScreen()
{
    const QSize page = mPage->size();
    // The window manager's frame needs room too: as measured once shown, else a title bar.
    QSize frame = frameGeometry().size() - geometry().size();
    if (!isVisible() || frame.isEmpty())
        frame = QSize(0, style()->pixelMetric(QStyle::PM_TitleBarHeight));
    const QSize room = mPlatform.placement.screenSize() - frame;
    QSize size = page.boundedTo(room);
    // A scroll bar in one direction takes room from the other.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    if (size.height() < page.height())
        size.setWidth(qMin(page.width() + bar, room.width()));
    if (size.width() < page.width())
        size.setHeight(qMin(page.height() + bar, room.height()));
    setFixedSize(size);
    mScroller->setGeometry(rect());
}

void MainWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (QWindow *window = windowHandle(); window && !mFollowsScreen) {
        mFollowsScreen = true;
        connect(window, &QWindow::screenChanged, this, &MainWindow::fitToScreen);
        window->installEventFilter(this);
    }
    fitToScreen();
    // Freshly mapped: seen until the window system says otherwise.
    mUnexposed = false;
    followVisibility();
    // Someone can see the countdown again: a screen reader hears it too.
    countdownBox->announce();
    StartupTrace::mark("window shown");
}

void MainWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    followVisibility();
}

bool MainWindow::isShownOnScreen() const
{
    return isVisible() && !isMinimized() && !mUnexposed;
}

void MainWindow::followVisibility()
{
    // The countdown ticks every second only while it can be seen; otherwise the program sleeps
    // until the next alarm.
    const bool wasShown = mCycle->isDisplayed();
    mCycle->setDisplayed(isShownOnScreen());
    // Seen again: whether alarms will ring is asked anew (nobody reads the line unseen).
    if (!wasShown && mCycle->isDisplayed())
        refreshRingStatus();
    // Once this change is over: bringing the window forward remaps the alert itself.
    if (mAlerts->isOpen())
        QMetaObject::invokeMethod(mAlerts.get(), &AlertPresenter::followOwner, Qt::QueuedConnection);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Qt has set the window's exposure by the time the event is delivered.
    if (event->type() == QEvent::Expose && watched == windowHandle())
        exposureChanged(windowHandle()->isExposed());
    return QWidget::eventFilter(watched, event);
}

void MainWindow::exposureChanged(bool exposed)
{
    const bool unexposed = !exposed && isVisible();
    if (unexposed == mUnexposed)
        return;
    mUnexposed = unexposed;
    followVisibility();
    // Where a minimise is never told, a window no longer drawn and no longer focused is taken
    // for minimised; the tray brings it back.
    if (mUnexposed && !mPlatform.placement.reportsMinimise())
        QMetaObject::invokeMethod(this, &MainWindow::hideUnseen, Qt::QueuedConnection);
}

void MainWindow::hideUnseen()
{
    if (!mUnexposed || hiddenInTray || !isVisible() || isActiveWindow() || !trayAvailable())
        return;
    hiddenInTray = true;
    hide();
}

bool MainWindow::load()
{
    FileSystem &files = mPlatform.files;
    StartupTrace::mark("load");
    // Start-up runs in the order every earlier version did: the skin before anything is seen,
    // the database check before anything is written (but a user's first copy of the shipped
    // empty database), the store before the list, and the selection last.
    applySkin();
    const QString database = files.reminderDatabase();
    if (!files.isPlainFile(database)) {
        mPlatform.messages.tell(database + QStringLiteral(" not found"), MessageIcon::Warning,
                                QStringLiteral("Database Not Found"));
        return false;
    }
    mLoading = true;
    WindowHelpers::centerWindow(mPlatform.placement, *this);
    WindowHelpers::installProgramPointer(*this, files);
    openHomePageByChance();
    splash->showSplash();
    setWindowTitle(QStringLiteral("Vantrel"));
    setWindowIcon(WindowHelpers::programIcon());
    mList.setHeaders({QStringLiteral("Reminder(s)"), QStringLiteral("Option"), QStringLiteral("Date"),
                      QStringLiteral("Time"), QStringLiteral("Weekdays")});
    const int widths[] = {2000, 2500, 1500, 1400, 1000};
    for (int column = 0; column < ReminderListModel::ColumnCount; ++column)
        reminderView->setColumnWidth(column, pixels(widths[column]));
    fitReminderColumns();
    snoozeIntervalList->setHeaderLabels({QStringLiteral("How often would you like to play the alarm?")});
    snoozeIntervalList->setColumnWidth(0, pixels(7400));
    for (const SnoozeInterval &interval : SnoozeIntervals) {
        auto *row = new QTreeWidgetItem(snoozeIntervalList, QStringList{QString::fromUtf8(interval.text)});
        row->setData(0, Qt::UserRole, interval.seconds);
    }
    // A file that is there but cannot be used ends the program with the reason.
    try {
        mStore.open(database);
    } catch (const AppError &e) {
        mPlatform.messages.tell(
            QStringLiteral("The reminder database %1 cannot be opened:\r\n%2").arg(database, e.description()),
            MessageIcon::Warning, QStringLiteral("Vantrel"));
        return false;
    }
    StartupTrace::mark("store open");
    // The text's change stores it: the stored file, or the default where that has gone.
    const QString defaultSound = mCycle->sound().defaultFile();
    soundFileEdit->setText(mPreferences.alarmFile(defaultSound));
    if (!files.fileExists(soundFileEdit->text()))
        soundFileEdit->setText(defaultSound);
    // A row chosen from code is not a click.
    {
        const QSignalBlocker blocker(snoozeIntervalList);
        const int row = mPreferences.snoozeRow(int(std::size(SnoozeIntervals)));
        snoozeIntervalList->setCurrentItem(snoozeIntervalList->topLevelItem(row - 1));
    }
    mPlatform.tray.setIcon(WindowHelpers::programIcon());
    mPlatform.tray.setToolTip(QStringLiteral("Vantrel"));
    updateTrayMenu();
    mPlatform.tray.show();
    StartupTrace::mark("tray");
    startAtLoginBox->setChecked(mPreferences.startAtLogin());
    startHiddenBox->setChecked(mPreferences.startHidden());
    // Without a notification area the window could never come back, so it starts shown.
    startHiddenBox->setVisible(startAtLoginBox->isChecked());
    mStartHidden = startAtLoginBox->isChecked() && startHiddenBox->isChecked() && trayAvailable();
    reloadReminders();
    StartupTrace::mark("list read");
    selectNextReminder();
    StartupTrace::mark("selection");
    mLoading = false;
    mCycle->start();
    mSync->begin();
    return true;
}

void MainWindow::showAfterLoad()
{
    // After the first paint: the first alert of a run is then no slower than the others.
    QMetaObject::invokeMethod(mAlerts.get(), &AlertPresenter::prepare, Qt::QueuedConnection);
    if (mStartHidden) {
        hiddenInTray = true;
        return;
    }
    show();
}

void MainWindow::bringToFront()
{
    // showNormal() clears the minimised state and shows in one step: clearing it alone on a
    // hidden window maps the window unpainted.
    hiddenInTray = false;
    mUnexposed = false;
    // Where only a fresh map brings a window to the top, a shown one is mapped again.
    if (mPlatform.placement.raisesByRemapping() && isVisible() && !isMinimized())
        hide();
    showNormal();
    raise();
    // Open alerts stay in front of the window they belong to, and keep the focus: they are modal.
    if (mAlerts->isOpen()) {
        mAlerts->comeToFront();
        return;
    }
    activateWindow();
}

void MainWindow::applySkin()
{
    const QString skin = mPlatform.files.besideProgram(QStringLiteral("x/o.cjs"));
    if (!mPlatform.files.isPlainFile(skin))
        return;
    WindowHelpers::setButtonFaceColors(*this);
    mPlatform.skin.apply(*this, skin);
}

void MainWindow::openHomePageByChance()
{
    RandomSource &random = mPlatform.random;
    random.seed(std::uint32_t(mPlatform.clock.now().time().msecsSinceStartOfDay() / 1000));
    const int draw = int(random.next() * 100) + 1;
    if (draw == 7)
        mPlatform.shell.run(QStringLiteral("xdg-open"), {HomePage});
}

bool MainWindow::trayAvailable() const
{
    return mPlatform.tray.isAvailable();
}

void MainWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        followVisibility();
        windowStateChanged();
    }
    // The window takes no input while the alert is open, so the focus belongs there. The window
    // manager gives it to this window when it maps it, after bringToFront has already asked.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && mAlerts->isOpen())
        mAlerts->newest()->activateWindow();
}

void MainWindow::windowStateChanged()
{
    // Without a notification area a hidden window could not be brought back: minimise as usual.
    if (!(windowState() & Qt::WindowMinimized) || hiddenInTray || !trayAvailable())
        return;
    // The window manager is still iconifying the window while this state change is delivered;
    // a window hidden in the middle of that is mapped again behind the widget's back.
    QMetaObject::invokeMethod(this, &MainWindow::hideToTray, Qt::QueuedConnection);
}

void MainWindow::hideToTray()
{
    // Restored (or already hidden) before this came round: nothing to do.
    if (!(windowState() & Qt::WindowMinimized) || hiddenInTray || !isVisible())
        return;
    hiddenInTray = true;
    // The minimised state stays until the tray brings the window back with showNormal().
    hide();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    shutdown();
    event->accept();
}

void MainWindow::shutdown()
{
    if (mUnloading)
        return;
    mUnloading = true;
    // No round starts on a closed store, and an import under way is given up, nothing written.
    mSync->halt();
    delete std::exchange(mImport, nullptr);
    mStore.close();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    mPlatform.tray.hide();
    mCycle->shutdown();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    endProgram();
}

void MainWindow::fitReminderColumns()
{
    // The stored widths add up to more than the list is wide, which pushed the weekdays out of
    // sight: the fixed-form columns take what their longest text needs, the message the rest.
    const QFontMetrics metrics(reminderView->font());
    const int pad = metrics.horizontalAdvance(QStringLiteral("M"));
    const QDate sampleDate(2026, 12, 28);
    const QTime sampleTime(22, 58, 58);
    const int fitted[] = {
        qMax(metrics.horizontalAdvance(ReminderListModel::repetitionText(Repetition::Once)),
             metrics.horizontalAdvance(reminderView->model()->headerData(1, Qt::Horizontal).toString())),
        qMax(metrics.horizontalAdvance(mPlatform.dates.shortDate(sampleDate)),
             metrics.horizontalAdvance(QStringLiteral("Date"))),
        qMax(metrics.horizontalAdvance(mPlatform.dates.longTime(sampleTime)),
             metrics.horizontalAdvance(QStringLiteral("Time"))),
        metrics.horizontalAdvance(QStringLiteral("Mon,Tue, Wed")),
    };
    int used = 0;
    for (int i = 0; i < 4; ++i) {
        reminderView->setColumnWidth(i + 1, fitted[i] + pad);
        used += fitted[i] + pad;
    }
    const int available = reminderView->viewport()->width() > 0
                              ? reminderView->width() - reminderView->verticalScrollBar()->sizeHint().width()
                                    - 2 * reminderView->frameWidth()
                              : pixels(7800);
    reminderView->setColumnWidth(ReminderListModel::Message, qMax(pixels(1500), available - used));
}

int MainWindow::selectedReminderRow() const
{
    const QModelIndexList rows = reminderView->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void MainWindow::selectReminderRow(int row)
{
    if (row < 0 || row >= mList.rowCount())
        return;
    const QModelIndex index = mList.index(row, 0);
    reminderView->selectionModel()->setCurrentIndex(index,
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    reminderView->scrollTo(index);
}

void MainWindow::reloadReminders()
{
    const int selected = selectedReminderRow();
    const qint64 selectedId = selected >= 0 ? mList.reminder(selected).id : 0;
    // A listing that cannot be read leaves the list empty.
    constexpr int kStepRead = 104;
    std::vector<Reminder> reminders;
    ErrorReport(mPlatform.messages, ErrorLocation::ReloadReminders).step(kStepRead, [&] { reminders = mStore.all(); });
    mList.setReminders(std::move(reminders), mPlatform.dates);
    // A row stays selected: the one selected before if it is still there, else the first.
    const int again = selected >= 0 ? mList.findId(selectedId) : -1;
    selectReminderRow(again >= 0 ? again : 0);
}

void MainWindow::selectNextReminder()
{
    mCycle->selectNextReminder();
    // The next reminder may have a sound of its own.
    if (isShownOnScreen())
        refreshRingStatus();
}

void MainWindow::addReminder()
{
    ReminderEditor editor(
        mPlatform, mStore, [this] { reloadReminders(); }, this);
    showModal(editor);
    if (editor.saved())
        changedHere();
    selectNextReminder();
}

void MainWindow::editReminder()
{
    // With rows but none selected there is nothing to edit either.
    const int selected = selectedReminderRow();
    if (mList.rowCount() == 0 || selected < 0)
        return;
    const Reminder reminder = mList.reminder(selected);
    // The editor takes the reminder as stored. A date or time that could not be read shows as
    // empty text in the list; the editor keeps its own then, and the user is told.
    ReminderEditor editor(
        mPlatform, mStore, [this] { reloadReminders(); }, this);
    editor.setReminder(reminder);
    constexpr int kStepDate = 104;
    constexpr int kStepTime = 106;
    ErrorReport report(mPlatform.messages, ErrorLocation::EditReminder);
    if (!reminder.date.isValid())
        report.report(
            kStepDate,
            QStringLiteral("Type mismatch: \"%1\" is not a date").arg(mList.text(selected, ReminderListModel::Date)));
    if (!reminder.time.isValid())
        report.report(
            kStepTime,
            QStringLiteral("Type mismatch: \"%1\" is not a time").arg(mList.text(selected, ReminderListModel::Time)));
    showModal(editor);
    if (editor.saved())
        changedHere();
    selectNextReminder();
}

void MainWindow::deleteReminder()
{
    const int selected = selectedReminderRow();
    if (mList.rowCount() == 0 || selected < 0)
        return;
    const Reminder reminder = mList.reminder(selected);
    if (!mPlatform.messages.confirm(QStringLiteral("Are you sure you want to delete ") + reminder.message
                                        + QStringLiteral("?"),
                                    QStringLiteral("Delete Selected Reminder")))
        return;
    constexpr int kStepRemove = 104;
    if (ErrorReport(mPlatform.messages, ErrorLocation::DeleteReminder).step(kStepRemove, [&] {
            mStore.remove(reminder.id);
        }))
        changedHere();
    reloadReminders();
    selectNextReminder();
}

void MainWindow::loadSample()
{
    constexpr int kStepAddSample = 100;
    if (ErrorReport(mPlatform.messages, ErrorLocation::LoadSample).step(kStepAddSample, [&] { mStore.addSample(); }))
        changedHere();
    reloadReminders();
}

void MainWindow::importCalendar()
{
    // One at a time: the button is off while an import is under way.
    if (mImport)
        return;
    const std::optional<QString> file =
        mPlatform.fileDialog.openFile(this, QStringLiteral("Import\u2026"), CalendarFilter);
    if (!file)
        return;
    // Read a slice at a time: a large file leaves the window and the alarms going meanwhile.
    auto *job = new CalendarImportJob(mStore, *file, mPlatform.clock.now(), this);
    if (job->start(importSliceMs))
        return importFinished(*job);
    mImport = job;
    importButton->setEnabled(false);
    connect(job, &CalendarImportJob::finished, this, [this, job] { importFinished(*job); });
}

void MainWindow::importFinished(CalendarImportJob &job)
{
    job.deleteLater();
    mImport = nullptr;
    importButton->setEnabled(true);
    const QString title = QStringLiteral("Import");
    try {
        const CalendarTransfer::ImportSummary summary = job.summary();
        changedHere();
        reloadReminders();
        selectNextReminder();
        // Grouped by reason in the box; every item skipped in its scrolling details.
        const QString text =
            (QStringList{summary.headline() + QLatin1Char('.')} + summary.reasonLines()).join(QLatin1Char('\n'));
        mPlatform.messages.tellWithDetails(text, summary.details(), MessageIcon::None, title);
    } catch (const CalendarFileError &e) {
        mPlatform.messages.tell(e.description(), MessageIcon::Warning, title);
    } catch (const AppError &e) {
        mPlatform.messages.tell(
            QStringLiteral("The reminders could not be imported; nothing was changed.\r\n%1").arg(e.description()),
            MessageIcon::Warning, title);
    }
}

void MainWindow::exportCalendar()
{
    const std::optional<QString> chosen = mPlatform.fileDialog.saveFile(
        this, QStringLiteral("Export\u2026"), CalendarFilter, QStringLiteral("reminders.ics"));
    if (!chosen)
        return;
    QString file = *chosen;
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".ics");
    const QString title = QStringLiteral("Export");
    try {
        const CalendarTransfer::ExportSummary summary =
            CalendarTransfer::exportFile(mStore, file, mPlatform.clock.now());
        mPlatform.messages.tell(summary.summary() + QStringLiteral(" to %1.").arg(file), MessageIcon::None, title);
    } catch (const AppError &e) {
        mPlatform.messages.tell(QStringLiteral("The reminders could not be exported.\r\n%1").arg(e.description()),
                                MessageIcon::Warning, title);
    }
}

void MainWindow::openSync()
{
    SyncDialog dialog(mPlatform, this);
    showModal(dialog);
    switch (dialog.change()) {
    case SyncDialog::Change::Saved: mSync->accountSaved(dialog.account(), dialog.password()); break;
    case SyncDialog::Change::Stopped: mSync->accountStopped(); break;
    case SyncDialog::Change::None: break;
    }
}

void MainWindow::changedHere()
{
    mSync->localChange();
}

void MainWindow::showSyncStatus(const QString &line, const QString &toolTip)
{
    const bool shown = !line.isEmpty();
    // A line too long for the window ends in "…"; the whole of it is in the tooltip and is what a
    // screen reader reads.
    syncStatusLine->setText(syncStatusLine->fontMetrics().elidedText(line, Qt::ElideRight, syncStatusLine->width()));
    syncStatusLine->setToolTip(WindowHelpers::plainAutoText(toolTip));
    syncStatusLine->setAccessibleName(shown ? line : QStringLiteral("Sync"));
    syncStatusLine->setAccessibleDescription(toolTip == line ? QString() : toolTip);
    if (shown == syncStatusLine->isVisibleTo(mPage))
        return;
    syncStatusLine->setVisible(shown);
    placeStatusLines();
}

void MainWindow::placeStatusLines()
{
    // The page grows by each line that shows, the sync line below the other.
    int top = 8550;
    for (QLabel *line : {ringStatusLine, syncStatusLine}) {
        if (!line->isVisibleTo(mPage))
            continue;
        place(*line, 120, top, 7800, 285);
        top += 300;
    }
    FormLayout::fixSize(*mPage, 8040, top + 60);
    fitToScreen();
}

void MainWindow::refreshRingStatus()
{
    mReadiness->check([this](const std::vector<RingCheck> &checks) {
        const bool shown = !RingReadiness::allHold(checks);
        const QString line = RingReadiness::line(checks);
        ringStatusLine->setText(
            ringStatusLine->fontMetrics().elidedText(line, Qt::ElideRight, ringStatusLine->width()));
        ringStatusLine->setToolTip(
            WindowHelpers::plainAutoText(QString::fromUtf8(RingReadiness::text(checks)).trimmed()));
        ringStatusLine->setAccessibleName(shown ? line : QStringLiteral("Will it ring"));
        if (shown == ringStatusLine->isVisibleTo(mPage))
            return;
        ringStatusLine->setVisible(shown);
        placeStatusLines();
    });
}

void MainWindow::testSound()
{
    mTestingSound = true;
    mCycle->sound().test(soundFileEdit->text());
}

void MainWindow::changeSound()
{
    if (const std::optional<QString> chosen = mCycle->sound().chooseFile(this))
        soundFileEdit->setText(*chosen);
}

void MainWindow::soundFileChanged()
{
    mPreferences.setAlarmFile(soundFileEdit->text());
    if (isShownOnScreen())
        refreshRingStatus();
}

void MainWindow::startAtLoginToggled()
{
    if (mLoading)
        return;
    const bool on = startAtLoginBox->isChecked();
    if (!on)
        startHiddenBox->setChecked(false);
    startHiddenBox->setVisible(on);
    mPreferences.setStartAtLogin(on);
    if (on)
        mStartAtLogin->enable();
    else
        mStartAtLogin->disable();
    refreshRingStatus();
}

void MainWindow::startHiddenToggled()
{
    mPreferences.setStartHidden(startHiddenBox->isChecked());
}

void MainWindow::snoozeIntervalClicked()
{
    mCycle->snoozeIntervalClicked();
}

void MainWindow::setCountdownCaption(const QString &caption, const QDateTime &alarmAt)
{
    countdownBox->setCaption(caption, alarmAt);
}

void MainWindow::setSnoozeProgressMaximum(int maximum)
{
    snoozeProgress->setMaximum(maximum);
}

void MainWindow::setSnoozeProgressValue(int value)
{
    snoozeProgress->setValue(value);
}

int MainWindow::selectedSnoozeRow() const
{
    const QTreeWidgetItem *item = snoozeIntervalList->currentItem();
    if (!item || !item->isSelected())
        return 0;
    return snoozeIntervalList->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(item)) + 1;
}

int MainWindow::selectedSnoozeSeconds() const
{
    const QTreeWidgetItem *item = snoozeIntervalList->currentItem();
    return item && item->isSelected() ? item->data(0, Qt::UserRole).toInt() : 0;
}

QString MainWindow::alarmFile() const
{
    return soundFileEdit->text();
}

void MainWindow::showAlert(int alert, const QString &message, const QString &notice)
{
    mAlerts->show(alert, message, notice, mCycle->alertDue(alert));
}

void MainWindow::soundAudibilityChanged(const QString &problem)
{
    if (mAlerts->isOpen()) {
        mAlerts->setSoundProblem(problem);
        return;
    }
    // The first word after "Test Alarm Sound" is its answer.
    if (std::exchange(mTestingSound, false) && !problem.isEmpty())
        mPlatform.messages.tell(problem, MessageIcon::Warning, QStringLiteral("Vantrel"));
    if (isShownOnScreen())
        refreshRingStatus();
}

void MainWindow::updateTrayMenu()
{
    QList<TrayIcon::MenuEntry> entries{{TrayShow, QStringLiteral("Show Vantrel"), true, true}};
    const AlarmCycle &cycle = *mCycle;
    if (cycle.nextAlarm().isValid()) {
        // One short line, however long the message.
        QString message = cycle.nextMessage().section(QLatin1Char('\n'), 0, 0).trimmed();
        if (message.size() > 48)
            message = message.left(47) + QChar(0x2026);
        entries.append({QString(), message + QStringLiteral(" \u2014 ") + mPlatform.dates.dateTime(cycle.nextAlarm()),
                        false, false});
    }
    if (mAlerts->isOpen()) {
        entries.append({TraySnooze, QStringLiteral("Snooze all"), true, false});
        entries.append({TrayStop, QStringLiteral("Stop"), true, false});
    }
    entries.append(TrayIcon::MenuEntry{});
    entries.append({TrayQuit, QStringLiteral("Quit"), true, false});
    mPlatform.tray.setMenu(entries);
}

void MainWindow::trayCommand(const QString &key)
{
    if (key == TrayShow)
        bringToFront();
    else if (key == TraySnooze)
        mAlerts->answerAll(true);
    else if (key == TrayStop)
        mAlerts->answerAll(false);
    else if (key == TrayQuit)
        close();
}

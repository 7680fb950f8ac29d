#include "mainwindow/form1.h"

#include "alert/form2.h"
#include "editor/form3.h"
#include "mainwindow/startatlogin.h"
#include "platform/clock.h"
#include "platform/datetext.h"
#include "platform/errorreport.h"
#include "platform/filesystem.h"
#include "platform/messageboxes.h"
#include "platform/platform.h"
#include "platform/randomsource.h"
#include "platform/settingsstore.h"
#include "platform/shell.h"
#include "platform/skinengine.h"
#include "platform/trayicon.h"
#include "platform/windowhelpers.h"
#include "schedule/alarmcycle.h"
#include "splash/splash.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeView>
#include <QTreeWidget>
#include <QWindow>

#include <utility>

using WindowHelpers::placeTwips;
using WindowHelpers::twips;

namespace {

const QString HomePage = QStringLiteral("https://www.kestrum.com/");
const QString DatabaseName = QStringLiteral("dbReminders.mdb");

const QStringList FrequencyRows = {
    QStringLiteral("Play the alarm every 5 minutes"), QStringLiteral("Play the alarm every 10 minutes"),
    QStringLiteral("Play the alarm every 30 minutes"), QStringLiteral("Play the alarm every 1 hour"),
    QStringLiteral("Play the alarm every 2 hours"),   QStringLiteral("Play the alarm every 4 hours"),
};

template <typename W>
W *named(W *widget, const QString &name, const QString &accessible)
{
    widget->setObjectName(name);
    widget->setAccessibleName(accessible);
    return widget;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &caption)
{
    return named(new QPushButton(caption, parent), name, caption);
}

} // namespace

Form1::Form1(Platform &platform, QWidget *parent)
    : QWidget(parent), mPlatform(platform)
{
    buildControls();
    mCycle = std::make_unique<AlarmCycle>(platform, mStore, *this);
    mStartAtLogin = std::make_unique<StartAtLogin>(platform.autostart, platform.messages);
    splash = new Splash(platform.settings, platform.files, platform.placement);
    endProgram = [] { QCoreApplication::exit(0); };
    showModal = [](QWidget &editor) {
        if (auto *dialog = qobject_cast<QDialog *>(&editor))
            dialog->exec();
    };

    connect(PushButton1, &QPushButton::clicked, this, &Form1::PushButton1_Click);
    connect(PushButton2, &QPushButton::clicked, this, &Form1::PushButton2_Click);
    connect(PushButton3, &QPushButton::clicked, this, &Form1::PushButton3_Click);
    connect(PushButton4, &QPushButton::clicked, this, &Form1::PushButton4_Click);
    connect(PushButton5, &QPushButton::clicked, this, &Form1::PushButton5_Click);
    connect(PushButton6, &QPushButton::clicked, this, &Form1::PushButton6_Click);
    // A tick from code runs the reaction just as a click does.
    connect(Check4, &QCheckBox::toggled, this, &Form1::Check4_Click);
    connect(Check8, &QCheckBox::toggled, this, &Form1::Check8_Click);
    connect(Text2, &QLineEdit::textChanged, this, &Form1::Text2_Change);
    // Every click counts, also on the row already selected; arrow keys count through the
    // selection change. A press that changes the selection is counted there, not twice.
    connect(ListView2, &QTreeWidget::itemSelectionChanged, this, [this] {
        mFrequencyPressCounted = QApplication::mouseButtons() != Qt::NoButton;
        ListView2_Click();
    });
    connect(ListView2, &QTreeWidget::itemClicked, this, [this] {
        if (!std::exchange(mFrequencyPressCounted, false))
            ListView2_Click();
    });
    connect(ListView1, &QTreeView::doubleClicked, this, &Form1::PushButton3_Click);
    connect(&platform.tray, &TrayIcon::clicked, this, &Form1::bringToFront);
}

Form1::~Form1()
{
    delete splash;
}

void Form1::buildControls()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    // Fixed single border with a minimise button and no maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    WindowHelpers::fixClientTwips(*this, 8040, 8115);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    Frame2 = named(new QGroupBox(QStringLiteral("Alarm Sound File"), this), QStringLiteral("Frame2"),
                   QStringLiteral("Alarm Sound File"));
    placeTwips(*Frame2, 120, 120, 7800, 1335);
    Text2 = named(new QLineEdit(Frame2), QStringLiteral("Text2"), QStringLiteral("Alarm sound file"));
    Text2->setReadOnly(true);
    placeTwips(*Text2, 240, 300, 7335, 345);
    PushButton5 = button(Frame2, QStringLiteral("PushButton5"), QStringLiteral("Change Alarm Sound File"));
    placeTwips(*PushButton5, 240, 750, 3600, 405);
    PushButton4 = button(Frame2, QStringLiteral("PushButton4"), QStringLiteral("Test Alarm Sound"));
    placeTwips(*PushButton4, 3960, 750, 3600, 405);

    ListView1 = named(new QTreeView(this), QStringLiteral("ListView1"), QStringLiteral("Reminders"));
    ListView1->setModel(&mList);
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setAllColumnsShowFocus(true);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setTextElideMode(Qt::ElideRight);
    ListView1->header()->setStretchLastSection(false);
    placeTwips(*ListView1, 120, 1545, 7800, 1815);
    // Rows in the regular weight: five columns must share the list's width and stay readable.
    QFont listFont(QStringLiteral("Arial"), 9, QFont::Normal);
    ListView1->setFont(listFont);

    PushButton1 = button(this, QStringLiteral("PushButton1"), QStringLiteral("Add New Reminder"));
    placeTwips(*PushButton1, 120, 3465, 3840, 405);
    PushButton3 = button(this, QStringLiteral("PushButton3"), QStringLiteral("Edit Selected Reminder"));
    placeTwips(*PushButton3, 4080, 3465, 3840, 405);
    PushButton2 = button(this, QStringLiteral("PushButton2"), QStringLiteral("Delete Selected Reminder"));
    placeTwips(*PushButton2, 120, 3960, 3840, 405);
    PushButton6 = button(this, QStringLiteral("PushButton6"), QStringLiteral("Load Sample/Example Reminder"));
    placeTwips(*PushButton6, 4080, 3960, 3840, 405);

    ListView2 = named(new QTreeWidget(this), QStringLiteral("ListView2"), QStringLiteral("Alarm frequency"));
    ListView2->setRootIsDecorated(false);
    ListView2->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView2->header()->setStretchLastSection(false);
    placeTwips(*ListView2, 120, 4470, 7800, 1815);

    Frame3 = named(new QGroupBox(QStringLiteral("Startup Option"), this), QStringLiteral("Frame3"),
                   QStringLiteral("Startup Option"));
    placeTwips(*Frame3, 120, 6345, 7800, 735);
    Check4 = named(new QCheckBox(QStringLiteral("Load this software on Windows startup"), Frame3),
                   QStringLiteral("Check4"), QStringLiteral("Load this software on Windows startup"));
    placeTwips(*Check4, 240, 300, 3930, 285);
    Check8 = named(new QCheckBox(QStringLiteral("Minimized to system tray"), Frame3), QStringLiteral("Check8"),
                   QStringLiteral("Minimized to system tray"));
    placeTwips(*Check8, 4320, 300, 2580, 285);
    Check8->setVisible(false);

    Frame1 = named(new QGroupBox(QStringLiteral("Next alarm will play in"), this), QStringLiteral("Frame1"),
                   QStringLiteral("Next alarm"));
    placeTwips(*Frame1, 120, 7140, 7800, 855);
    ProgressBar1 = named(new QProgressBar(Frame1), QStringLiteral("ProgressBar1"), QStringLiteral("Snooze progress"));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    placeTwips(*ProgressBar1, 240, 300, 7320, 405);

    for (QGroupBox *frame : {Frame1, Frame2, Frame3}) {
        QPalette p = frame->palette();
        p.setColor(QPalette::Window, Qt::white);
        frame->setPalette(p);
        frame->setAutoFillBackground(true);
    }
    WindowHelpers::applyProgramFonts(*this);
}

bool Form1::Form_Load()
{
    FileSystem &files = mPlatform.files;
    // 1
    ApplySkin();
    // 2: nothing may be written anywhere before this check passes.
    const QString database = files.besideProgram(DatabaseName);
    if (!files.isPlainFile(database)) {
        mPlatform.messages.show(database + QStringLiteral(" not found"), MsgStyle::Exclamation,
                                QStringLiteral("Database Not Found"));
        return false;
    }
    // 3
    mLoading = true;
    // 4
    WindowHelpers::CenterForm(mPlatform.placement, *this);
    // 5
    WindowHelpers::installProgramPointer(*this, files);
    // 6
    OpenHomePageByChance();
    // 7
    splash->SplashShow();
    // 8
    setWindowTitle(QStringLiteral("Vantrel"));
    // 9
    setWindowIcon(WindowHelpers::programIcon());
    // 10
    mList.setHeaders({QStringLiteral("Reminder(s)"), QStringLiteral("Option"), QStringLiteral("Date"),
                      QStringLiteral("Time"), QStringLiteral("Weekdays"), QStringLiteral("Reminder ID")});
    const int widths[] = {2000, 2500, 1500, 1400, 1000, 1};
    for (int column = 0; column < ReminderListModel::ColumnCount; ++column)
        ListView1->setColumnWidth(column, twips(widths[column]));
    fitReminderColumns();
    // 11
    ListView2->setHeaderLabels({QStringLiteral("How often would you like to play the alarm?")});
    ListView2->setColumnWidth(0, twips(7400));
    for (const QString &text : FrequencyRows)
        new QTreeWidgetItem(ListView2, QStringList{text});
    // 12: a file that is there but cannot be used ends the program with the reason.
    try {
        mStore.open(database);
    } catch (const AppError &e) {
        mPlatform.messages.show(QStringLiteral("The reminder database %1 cannot be opened:\r\n%2")
                                    .arg(database, e.description()),
                                MsgStyle::Exclamation, QStringLiteral("Vantrel"));
        return false;
    }
    // 13
    const QString defaultSound = files.besideProgram(QStringLiteral("alarm.wav"));
    Text2->setText(mPlatform.settings.read(SettingsKeys::Alarm, defaultSound));
    if (!files.FileExists(Text2->text()))
        Text2->setText(defaultSound);
    // 14: a row chosen from code is not a click.
    bool isNumber = false;
    int often = mPlatform.settings.read(SettingsKeys::OftenIndex, QStringLiteral("1")).trimmed().toShort(&isNumber);
    if (!isNumber || often < 1 || often > FrequencyRows.size())
        often = 1;
    {
        const QSignalBlocker blocker(ListView2);
        ListView2->setCurrentItem(ListView2->topLevelItem(often - 1));
    }
    // 15
    mPlatform.tray.setIcon(WindowHelpers::programIcon());
    mPlatform.tray.setToolTip(QStringLiteral("Vantrel"));
    mPlatform.tray.show();
    // 16
    Check4->setChecked(mPlatform.settings.read(SettingsKeys::WindowsStartup, SettingsKeys::Off) == SettingsKeys::On);
    Check8->setChecked(mPlatform.settings.read(SettingsKeys::Minimized, SettingsKeys::Off) == SettingsKeys::On);
    // 17: without a notification area the window could never come back, so it starts shown.
    if (Check4->isChecked()) {
        Check8->setVisible(true);
        mStartHidden = Check8->isChecked() && trayAvailable();
    } else {
        Check8->setVisible(false);
        mStartHidden = false;
    }
    // 18
    listReminders();
    // 19
    mCycle->SnoozeActive = false;
    // 20
    GetLatestReminder();
    // 21
    mLoading = false;
    // 22
    mCycle->start();
    return true;
}

void Form1::showAfterLoad()
{
    if (mStartHidden) {
        HiddenInTray = true;
        return;
    }
    show();
}

void Form1::bringToFront()
{
    // showNormal() clears the minimised state and shows in one step: clearing it alone on a
    // hidden window maps the window unpainted.
    HiddenInTray = false;
    showNormal();
    raise();
    // An open alert stays in front of the window it belongs to, and keeps the focus: it is modal.
    if (mAlert) {
        mAlert->raise();
        mAlert->activateWindow();
        return;
    }
    activateWindow();
}

void Form1::ApplySkin()
{
    const QString skin = mPlatform.files.besideProgram(QStringLiteral("x/o.cjs"));
    if (!mPlatform.files.isPlainFile(skin))
        return;
    WindowHelpers::SetButtonFaceColors(*this);
    SkinEngine &engine = mPlatform.skin;
    engine.loadSkin(skin, QString());
    engine.setOptions(engine.options() | 1);
    engine.setApplyOptions(true, true);
    engine.applyWindow(*this);
}

void Form1::OpenHomePageByChance()
{
    RandomSource &random = mPlatform.random;
    random.seed(std::uint32_t(mPlatform.clock.now().time().msecsSinceStartOfDay() / 1000));
    const int draw = int(random.next() * 100) + 1;
    if (draw == 7)
        mPlatform.shell.run(QStringLiteral("xdg-open"), {HomePage});
}

bool Form1::trayAvailable() const
{
    return mPlatform.tray.isAvailable();
}

void Form1::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        Form_Resize();
    // The window takes no input while the alert is open, so the focus belongs there. The window
    // manager gives it to this window when it maps it, after bringToFront has already asked.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && mAlert)
        mAlert->activateWindow();
}

void Form1::Form_Resize()
{
    // Without a notification area a hidden window could not be brought back: minimise as usual.
    if (!(windowState() & Qt::WindowMinimized) || HiddenInTray || !trayAvailable())
        return;
    // The window manager is still iconifying the window while this state change is delivered;
    // a window hidden in the middle of that is mapped again behind the widget's back.
    QMetaObject::invokeMethod(this, &Form1::hideToTray, Qt::QueuedConnection);
}

void Form1::hideToTray()
{
    // Restored (or already hidden) before this came round: nothing to do.
    if (!(windowState() & Qt::WindowMinimized) || HiddenInTray || !isVisible())
        return;
    HiddenInTray = true;
    // The minimised state stays until the tray brings the window back with showNormal().
    hide();
}

void Form1::closeEvent(QCloseEvent *event)
{
    Form_QueryUnload();
    event->accept();
}

void Form1::Form_QueryUnload()
{
    if (mUnloading)
        return;
    mUnloading = true;
    // 1
    mStore.close();
    // 2
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // 3
    mPlatform.tray.hide();
    // 4
    mCycle->shutdown();
    // 5
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // 6
    endProgram();
}

void Form1::fitReminderColumns()
{
    // The stored widths add up to more than the list is wide, which pushed the weekdays out of
    // sight: the fixed-form columns take what their longest text needs, the message the rest.
    const QFontMetrics metrics(ListView1->font());
    const int pad = metrics.horizontalAdvance(QStringLiteral("M"));
    const QDate sampleDate(2026, 12, 28);
    const QTime sampleTime(22, 58, 58);
    const int fitted[] = {
        qMax(metrics.horizontalAdvance(ReminderListModel::repetitionText(Repetition::Once)), metrics.horizontalAdvance(ListView1->model()->headerData(1, Qt::Horizontal).toString())),
        qMax(metrics.horizontalAdvance(mPlatform.dates.shortDate(sampleDate)), metrics.horizontalAdvance(QStringLiteral("Date"))),
        qMax(metrics.horizontalAdvance(mPlatform.dates.longTime(sampleTime)), metrics.horizontalAdvance(QStringLiteral("Time"))),
        metrics.horizontalAdvance(QStringLiteral("Mon,Tue, Wed")),
    };
    int used = 0;
    for (int i = 0; i < 4; ++i) {
        ListView1->setColumnWidth(i + 1, fitted[i] + pad);
        used += fitted[i] + pad;
    }
    const int available = ListView1->viewport()->width() > 0 ? ListView1->width() - ListView1->verticalScrollBar()->sizeHint().width() - 2 * ListView1->frameWidth()
                                                              : twips(7800);
    ListView1->setColumnWidth(ReminderListModel::Message, qMax(twips(1500), available - used));
    ListView1->setColumnWidth(ReminderListModel::ReminderId, 0);
}

int Form1::selectedReminderRow() const
{
    const QModelIndexList rows = ListView1->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void Form1::selectReminderRow(int row)
{
    if (row < 0 || row >= mList.rowCount())
        return;
    const QModelIndex index = mList.index(row, 0);
    ListView1->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ListView1->scrollTo(index);
}

void Form1::listReminders()
{
    ErrorReport report(mPlatform.messages, QStringLiteral("Form1.listReminders"));
    const int selected = selectedReminderRow();
    const qint64 selectedId = selected >= 0 ? mList.reminder(selected).id : 0;
    // 104: a listing that cannot be read leaves the list empty.
    std::vector<Reminder> reminders;
    report.step(104, [&] { reminders = mStore.all(); });
    mList.setReminders(std::move(reminders), mPlatform.dates);
    // A row stays selected: the one selected before if it is still there, else the first.
    const int again = selected >= 0 ? mList.findId(selectedId) : -1;
    selectReminderRow(again >= 0 ? again : 0);
}

void Form1::GetLatestReminder()
{
    mCycle->GetLatestReminder();
}

void Form1::PushButton1_Click()
{
    ErrorReport report(mPlatform.messages, QStringLiteral("Form1.PushButton1_Click"));
    // 100
    report.step(100, [&] {
        Form3 editor(mPlatform, mStore, [this] { listReminders(); }, this);
        showModal(editor);
    });
    // 102
    report.step(102, [&] { GetLatestReminder(); });
}

void Form1::PushButton3_Click()
{
    ErrorReport report(mPlatform.messages, QStringLiteral("Form1.PushButton3_Click"));
    // 100: with rows but none selected there is nothing to edit either.
    const int selected = selectedReminderRow();
    if (mList.rowCount() == 0 || selected < 0)
        return;
    const Reminder reminder = mList.reminder(selected);
    // 102 to 142: the editor takes the reminder as stored. A date or time that could not be read
    // shows as empty text in the list; the editor keeps its own then, and the user is told.
    Form3 editor(mPlatform, mStore, [this] { listReminders(); }, this);
    editor.setReminder(reminder);
    report.step(104, [&] {
        if (!reminder.date.isValid())
            throw AppError(QStringLiteral("Type mismatch: \"%1\" is not a date")
                               .arg(mList.text(selected, ReminderListModel::Date)));
    });
    report.step(106, [&] {
        if (!reminder.time.isValid())
            throw AppError(QStringLiteral("Type mismatch: \"%1\" is not a time")
                               .arg(mList.text(selected, ReminderListModel::Time)));
    });
    // 144
    report.step(144, [&] { showModal(editor); });
    // 146
    report.step(146, [&] { GetLatestReminder(); });
}

void Form1::PushButton2_Click()
{
    ErrorReport report(mPlatform.messages, QStringLiteral("Form1.PushButton2_Click"));
    // 100
    const int selected = selectedReminderRow();
    if (mList.rowCount() == 0 || selected < 0)
        return;
    const Reminder reminder = mList.reminder(selected);
    // 102
    if (report.test(102, [&] {
            return mPlatform.messages.show(QStringLiteral("Are you sure you want to delete ")
                                               + reminder.message + QStringLiteral("?"),
                                           MsgStyle::Question | MsgStyle::YesNo,
                                           QStringLiteral("Delete Selected Reminder"))
                   != MsgAnswer::Yes;
        }))
        return;
    // 104
    report.step(104, [&] { mStore.remove(reminder.id); });
    // 106
    report.step(106, [&] { listReminders(); });
    // 108
    report.step(108, [&] { GetLatestReminder(); });
}

void Form1::PushButton6_Click()
{
    ErrorReport report(mPlatform.messages, QStringLiteral("Form1.PushButton6_Click"));
    // 100
    report.step(100, [&] { mStore.addSample(); });
    // 102
    report.step(102, [&] { listReminders(); });
}

void Form1::PushButton4_Click()
{
    mCycle->sound().PushButton4_Click(Text2->text());
}

void Form1::PushButton5_Click()
{
    if (const std::optional<QString> chosen = mCycle->sound().PushButton5_Click(this))
        Text2->setText(*chosen);
}

void Form1::Text2_Change()
{
    mPlatform.settings.write(SettingsKeys::Alarm, Text2->text());
}

void Form1::Check4_Click()
{
    if (mLoading)
        return;
    if (Check4->isChecked()) {
        Check8->setVisible(true);
        mPlatform.settings.write(SettingsKeys::WindowsStartup, SettingsKeys::On);
        mStartAtLogin->enable();
    } else {
        Check8->setChecked(false);
        Check8->setVisible(false);
        mPlatform.settings.write(SettingsKeys::WindowsStartup, SettingsKeys::Off);
        mStartAtLogin->disable();
    }
}

void Form1::Check8_Click()
{
    mPlatform.settings.write(SettingsKeys::Minimized, Check8->isChecked() ? SettingsKeys::On : SettingsKeys::Off);
}

void Form1::ListView2_Click()
{
    mCycle->ListView2_Click();
}

void Form1::setFrame1Caption(const QString &caption)
{
    Frame1->setTitle(caption);
}

void Form1::setProgressBarMaximum(int maximum)
{
    ProgressBar1->setMaximum(maximum);
}

void Form1::setProgressBarValue(int value)
{
    ProgressBar1->setValue(value);
}

int Form1::selectedFrequencyRow() const
{
    const QTreeWidgetItem *item = ListView2->currentItem();
    if (!item || !item->isSelected())
        return 0;
    return ListView2->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(item)) + 1;
}

QString Form1::selectedFrequencyText() const
{
    const QTreeWidgetItem *item = ListView2->currentItem();
    return item && item->isSelected() ? item->text(0) : QString();
}

QString Form1::alarmFile() const
{
    return Text2->text();
}

void Form1::showAlert(const QString &message)
{
    // A fresh window for every alarm: centred, with its load-time look, whatever became of the last.
    auto alert = std::make_unique<Form2>(mPlatform, mCycle->SnoozeActive);
    alert->Text1->setPlainText(message);
    WindowHelpers::CenterForm(mPlatform.placement, *alert);
    WindowHelpers::MakeTopmost(mPlatform.placement, *alert);
    // Modal to this window only: an application-modal alert would also block the tray icon's
    // window, and a click there must still bring this window up behind the alert. The link is
    // between the native windows alone, so the skin of this window stays off the alert. Both
    // must exist for it, this one also when it has never been on screen.
    alert->setWindowModality(Qt::WindowModal);
    winId();
    alert->winId();
    alert->windowHandle()->setTransientParent(windowHandle());
    mAlert = alert.get();
    alert->exec();
    mAlert = nullptr;
}

void Form1::processPendingEvents()
{
    QCoreApplication::processEvents();
}

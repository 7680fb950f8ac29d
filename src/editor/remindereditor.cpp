#include "editor/remindereditor.h"

#include "platform/clock.h"
#include "platform/datetext.h"
#include "platform/errorlocations.h"
#include "platform/errorreport.h"
#include "platform/filesystem.h"
#include "platform/focusring.h"
#include "platform/formlayout.h"
#include "platform/messageboxes.h"
#include "platform/platform.h"
#include "platform/windowhelpers.h"
#include "store/reminderstore.h"
#include "store/storeddatetime.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextDocument>
#include <QTimeEdit>
#include <QToolButton>

#include <algorithm>

using namespace WindowHelpers;
using FormLayout::place;

namespace {

bool usEnglish(const QLocale &locale)
{
    return locale.language() == QLocale::C
           || (locale.language() == QLocale::English && locale.territory() == QLocale::UnitedStates);
}

// Single M and d become MM and dd so every date shows at the same width; quoted text and
// the longer month and day names are left alone.
QString padMonthAndDay(const QString &format)
{
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            out += c;
            ++i;
            continue;
        }
        qsizetype run = 1;
        while (i + run < format.size() && format.at(i + run) == c)
            ++run;
        if (!quoted && run == 1 && (c == QLatin1Char('M') || c == QLatin1Char('d')))
            out += QString(2, c);
        else
            out += format.mid(i, run);
        i += run;
    }
    return out;
}

// The pickers show month first under US English (and C), the user's own forms otherwise.
QString dateDisplayFormat(const QLocale &locale, const QString &shortDateFormat)
{
    if (usEnglish(locale))
        return QStringLiteral("MM/dd/yyyy");
    return padMonthAndDay(shortDateFormat);
}

QString timeDisplayFormat(const QLocale &locale)
{
    if (usEnglish(locale))
        return QStringLiteral("hh:mm AP");
    return locale.timeFormat(QLocale::ShortFormat);
}

// A caption larger than its place would be cut off: give it the room it needs, keeping its
// top left corner.
void fitCaption(QWidget &control)
{
    control.resize(control.size().expandedTo(control.sizeHint()));
}

} // namespace

ReminderEditor::ReminderEditor(Platform &platform, ReminderStore &store, std::function<void()> listReminders,
                               QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      mPlatform(platform),
      mStore(store),
      mListReminders(std::move(listReminders))
{
    createControls();
    setUpWindow();
}

void ReminderEditor::createControls()
{
    setObjectName(QStringLiteral("ReminderEditor"));
    setWindowTitle(QStringLiteral("Reminder"));
    setAccessibleName(QStringLiteral("Reminder"));
    FormLayout::fixSize(*this, 8040, 6085);

    dateLabel = new QLabel(QStringLiteral("&Date:"), this);
    named(dateLabel, QStringLiteral("dateLabel"), QStringLiteral("Date:"));
    place(*dateLabel, 135, 225, 435, 225);

    dateEdit = new QDateEdit(this);
    named(dateEdit, QStringLiteral("dateEdit"), QStringLiteral("Date"));
    place(*dateEdit, 675, 135, 1590, 375);
    dateEdit->setCalendarPopup(true);
    dateLabel->setBuddy(dateEdit);

    timeLabel = new QLabel(QStringLiteral("&Time:"), this);
    named(timeLabel, QStringLiteral("timeLabel"), QStringLiteral("Time:"));
    place(*timeLabel, 2565, 225, 465, 225);

    timeEdit = new QTimeEdit(this);
    named(timeEdit, QStringLiteral("timeEdit"), QStringLiteral("Time"));
    place(*timeEdit, 3060, 135, 1410, 375);
    timeLabel->setBuddy(timeEdit);

    // Quick entry beside the time: a moment from now (in whole minutes, never earlier than asked)
    // or the same time tomorrow ("+1 day").
    struct Quick
    {
        const char *caption, *name, *spoken;
        int minutes;
    };
    static constexpr Quick quick[] = {{"+&5 min", "in5MinutesButton", "In 5 minutes", 5},
                                      {"+&15 min", "in15MinutesButton", "In 15 minutes", 15},
                                      {"+1 h", "inAnHourButton", "In an hour", 60},
                                      {"+1 day", "tomorrowButton", "Tomorrow at this time", 0}};
    for (std::size_t i = 0; i < std::size(quick); ++i) {
        // Tool buttons: a push button's least width would not let four fit beside the time.
        auto *button = new QToolButton(this);
        button->setText(QString::fromLatin1(quick[i].caption));
        button->setFocusPolicy(Qt::StrongFocus);
        named(button, QString::fromLatin1(quick[i].name), QString::fromLatin1(quick[i].spoken));
        place(*button, 4575, 135, 810, 375);
        quickButtons[i] = button;
        connect(button, &QPushButton::clicked, this, [this, minutes = quick[i].minutes] {
            const QDateTime now = mPlatform.clock.now();
            if (minutes == 0) {
                dateEdit->setDate(now.date().addDays(1));
                return;
            }
            const QDateTime at = StoredDateTime::wholeMinuteAtOrAfter(now.addSecs(minutes * 60));
            dateEdit->setDate(at.date());
            timeEdit->setTime(at.time());
        });
    }

    const QLocale &locale = mPlatform.dates.locale();
    dateEdit->setLocale(locale);
    timeEdit->setLocale(locale);
    dateEdit->setDisplayFormat(dateDisplayFormat(locale, mPlatform.dates.shortDateFormat()));
    timeEdit->setDisplayFormat(timeDisplayFormat(locale));

    optionsBox = new QGroupBox(QStringLiteral("Reminder O&ption"), this);
    named(optionsBox, QStringLiteral("optionsBox"), QStringLiteral("Reminder Option"));
    place(*optionsBox, 120, 600, 7800, 2515);

    onceOption = new QRadioButton(QStringLiteral("Remind just this one t&ime"), optionsBox);
    named(onceOption, QStringLiteral("onceOption"), QStringLiteral("Remind just this one time"));
    place(*onceOption, 240, 300, 2775, 225);
    onceOption->setChecked(true);

    everyDayOption = new QRadioButton(QStringLiteral("Remind every da&y"), optionsBox);
    named(everyDayOption, QStringLiteral("everyDayOption"), QStringLiteral("Remind every day"));
    place(*everyDayOption, 240, 650, 2775, 225);

    weeklyOption = new QRadioButton(QStringLiteral("Remind every &week"), optionsBox);
    named(weeklyOption, QStringLiteral("weeklyOption"), QStringLiteral("Remind every week"));
    place(*weeklyOption, 240, 1000, 2055, 225);

    // Below the weekday row, which belongs to the weekly option. Only "v" and "r" of their
    // captions were free, so the frame gives "R" up for "p".
    everyMonthOption = new QRadioButton(QStringLiteral("Remind e&very month"), optionsBox);
    named(everyMonthOption, QStringLiteral("everyMonthOption"), QStringLiteral("Remind every month"));
    place(*everyMonthOption, 240, 1700, 2775, 225);

    everyYearOption = new QRadioButton(QStringLiteral("&Remind every year"), optionsBox);
    named(everyYearOption, QStringLiteral("everyYearOption"), QStringLiteral("Remind every year"));
    place(*everyYearOption, 240, 2050, 2775, 225);

    static constexpr std::array<int, 7> lefts{600, 1440, 2280, 3240, 4080, 4800, 5560};
    // The captions with a letter of their own for Alt, none taken by another control here.
    static constexpr std::array<const char *, 7> mnemonics{"M&on", "T&ue", " W&ed", "T&hu", "&Fri", "S&at", "Su&n"};
    for (std::size_t i = 0; i < weekdayBoxes.size(); ++i) {
        const QString caption = Weekdays::Captions.at(int(i));
        weekdayBoxes[i] = new QCheckBox(QString::fromLatin1(mnemonics[i]), optionsBox);
        named(weekdayBoxes[i], caption.trimmed().toLower() + QStringLiteral("Box"), caption.trimmed());
        place(*weekdayBoxes[i], lefts[i], 1260, 735, 345);
    }

    messageBox = new QGroupBox(QStringLiteral("&Message"), this);
    named(messageBox, QStringLiteral("messageBox"), QStringLiteral("Message"));
    place(*messageBox, 120, 3190, 7800, 2265);

    messageEdit = new QPlainTextEdit(messageBox);
    named(messageEdit, QStringLiteral("messageEdit"), QStringLiteral("Message"));
    place(*messageEdit, 255, 300, 7300, 1815);
    messageEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    messageEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    messageEdit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab moves on through the window; Enter starts a new line.
    messageEdit->setTabChangesFocus(true);

    saveButton = new QPushButton(QStringLiteral("&Save Reminder"), this);
    named(saveButton, QStringLiteral("saveButton"), QStringLiteral("Save Reminder"));
    place(*saveButton, 120, 5580, 7800, 405);

    createMorePanel();

    applyProgramFonts(*this);
    FocusRing::attach(*this);
    for (QWidget *caption : std::initializer_list<QWidget *>{dateLabel, timeLabel, onceOption, everyDayOption,
                                                             weeklyOption, everyMonthOption, everyYearOption})
        fitCaption(*caption);
    // The quick-entry buttons as wide as their captions, side by side after the time.
    int quickLeft = quickButtons[0]->x();
    for (QToolButton *button : quickButtons) {
        button->setGeometry(quickLeft, button->y(), button->sizeHint().width(), button->height());
        quickLeft = button->geometry().right() + 3;
    }
    // Taller options push the weekday row down rather than overlap it.
    const int belowOptions = weeklyOption->geometry().bottom() + 1;
    for (QCheckBox *box : weekdayBoxes)
        if (box->y() < belowOptions)
            box->move(box->x(), belowOptions);
    // The weekday boxes sit close together (Friday's place even reaches into Saturday's):
    // each ends where the next begins.
    for (std::size_t i = 0; i < weekdayBoxes.size(); ++i) {
        fitCaption(*weekdayBoxes[i]);
        if (i + 1 < weekdayBoxes.size()) {
            const int room = weekdayBoxes[i + 1]->x() - weekdayBoxes[i]->x();
            if (weekdayBoxes[i]->width() > room)
                weekdayBoxes[i]->resize(std::max(room, weekdayBoxes[i]->sizeHint().width()), weekdayBoxes[i]->height());
        }
    }
    // A weekday row pushed down pushes the two options below it down as well.
    const int belowWeekdays = weekdayBoxes[0]->geometry().bottom() + 1;
    if (everyMonthOption->y() < belowWeekdays) {
        const int by = belowWeekdays - everyMonthOption->y();
        for (QRadioButton *option : {everyMonthOption, everyYearOption})
            option->move(option->x(), option->y() + by);
    }
    // The part lies below the form, as wide as its frames, shown or not.
    occurrencesText->setMinimumHeight(5 * occurrencesText->fontMetrics().lineSpacing());
    mCollapsedHeight = height();
    morePanel->setGeometry(optionsBox->x(), height(), optionsBox->width(), morePanel->sizeHint().height());
    moreButton->resize(moreButton->sizeHint().expandedTo(moreButton->size()));
    moreButton->move(optionsBox->width() - moreButton->width() - FormLayout::pixels(240),
                     everyYearOption->geometry().center().y() - moreButton->height() / 2);

    // Tab follows the screen from top to bottom; a new reminder starts with its message.
    QWidget *order[] = {dateEdit,          timeEdit,           quickButtons[0],   quickButtons[1],     quickButtons[2],
                        quickButtons[3],   onceOption,         everyDayOption,    weeklyOption,        weekdayBoxes[0],
                        weekdayBoxes[1],   weekdayBoxes[2],    weekdayBoxes[3],   weekdayBoxes[4],     weekdayBoxes[5],
                        weekdayBoxes[6],   everyMonthOption,   everyYearOption,   moreButton,          messageEdit,
                        saveButton,        intervalSpin,       monthlyKindCombo,  monthlyWeekdayCombo, endCombo,
                        untilEdit,         countSpin,          skipDateEdit,      addSkipButton,       removeSkipButton,
                        skippedList,       warningBoxes[0],    warningBoxes[1],   warningBoxes[2],     warningBoxes[3],
                        warningBoxes[4],   customWarningBox,   customWarningSpin, customWarningUnit,   soundEdit,
                        browseSoundButton, defaultSoundButton, swellCombo};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    messageEdit->setFocus();
    for (QRadioButton *option : options())
        option->installEventFilter(this);

    connect(saveButton, &QPushButton::clicked, this, &ReminderEditor::save);
    // Selecting an option, by a click or from code, sets which weekday boxes apply.
    connect(onceOption, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            setWeekdaysEnabled(false);
    });
    for (QRadioButton *option : {everyDayOption, everyMonthOption, everyYearOption}) {
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                setWeekdaysEnabled(false);
        });
    }
    connect(weeklyOption, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            setWeekdaysEnabled(true);
    });
    // The option was chosen before the handlers were connected: the boxes follow it from the start.
    setWeekdaysEnabled(weeklyOption->isChecked());
}

void ReminderEditor::setUpWindow()
{
    const QDateTime now = mPlatform.clock.now();
    dateEdit->setDate(now.date());
    startMoreAt(now.date());
    // The time the user sees is the time saved: whole minutes.
    timeEdit->setTime(QTime(now.time().hour(), now.time().minute(), 0));
    setButtonFaceColors(*this);
    // Styles may tint a frame's panel; the controls inside show that panel rather than
    // patches of their own over it (their colour is still the button face).
    for (QWidget *inFrame : optionsBox->findChildren<QWidget *>())
        inFrame->setAutoFillBackground(false);
    setWindowIcon(programIcon());
    installProgramPointer(*this, mPlatform.files);
    centerWindow(mPlatform.placement, *this);
}

bool ReminderEditor::eventFilter(QObject *watched, QEvent *event)
{
    // The options are one keyboard stop (arrows move within them); Tab lands on the
    // selected one, not on whichever comes first.
    if (event->type() == QEvent::FocusIn) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        auto *option = qobject_cast<QRadioButton *>(watched);
        if (option && !option->isChecked() && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)) {
            for (QRadioButton *selected : options()) {
                if (selected->isChecked()) {
                    selected->setFocus(reason);
                    break;
                }
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ReminderEditor::setReminder(const Reminder &reminder)
{
    mReminderId = reminder.id;
    mOpened = reminder;
    if (reminder.date.isValid())
        dateEdit->setDate(reminder.date);
    if (reminder.time.isValid())
        timeEdit->setTime(reminder.time);
    messageEdit->setPlainText(reminder.message);
    // A code the editor does not know keeps the first option.
    switch (reminder.repetition) {
    case Repetition::Once:
        onceOption->setChecked(true);
        setWeekdaysEnabled(false);
        break;
    case Repetition::EveryDay:
        everyDayOption->setChecked(true);
        setWeekdaysEnabled(false);
        break;
    case Repetition::Weekly:
        weeklyOption->setChecked(true);
        setWeekdaysEnabled(true);
        break;
    case Repetition::EveryMonth:
        everyMonthOption->setChecked(true);
        setWeekdaysEnabled(false);
        break;
    case Repetition::EveryYear:
        everyYearOption->setChecked(true);
        setWeekdaysEnabled(false);
        break;
    }
    const QStringList days = reminder.weekdays.split(QLatin1Char(','));
    for (std::size_t box = 0; box < weekdayBoxes.size(); ++box)
        weekdayBoxes[box]->setChecked(days.contains(Weekdays::Captions.at(int(box))));
    showDetails(reminder);
}

std::array<QRadioButton *, 5> ReminderEditor::options() const
{
    return {onceOption, everyDayOption, weeklyOption, everyMonthOption, everyYearOption};
}

void ReminderEditor::setWeekdaysEnabled(bool enabled)
{
    for (QCheckBox *box : weekdayBoxes)
        box->setEnabled(enabled);
}

QString ReminderEditor::message() const
{
    // toPlainText() would turn no-break spaces into blanks; the raw text keeps them.
    QString text = messageEdit->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

void ReminderEditor::save()
{
    mSaved = false;
    const QString text = message();

    // Only the blank character is trimmed; line breaks or tabs alone are a message.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == QLatin1Char(' '); })) {
        mPlatform.messages.tell(QStringLiteral("Please fill out a message."), MessageIcon::None);
        messageEdit->setFocus();
        return;
    }

    Reminder reminder = formReminder();
    reminder.message = text;

    constexpr int kStepUpdate = 130;
    constexpr int kStepAdd = 132;
    ErrorReport report(mPlatform.messages, ErrorLocation::SaveReminder);
    const bool written = mReminderId ? report.step(kStepUpdate, [&] { mStore.update(reminder); })
                                     : report.step(kStepAdd, [&] { mStore.add(reminder); });
    // A save that did not write is not reported as saved: the report has been shown and
    // the editor stays open with everything typed, so the user can retry or close.
    if (!written)
        return;
    mSaved = true;
    mPlatform.messages.tell(QStringLiteral("Reminder saved."), MessageIcon::None);
    if (mListReminders)
        mListReminders();
    accept();
}

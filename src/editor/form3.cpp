#include "editor/form3.h"

#include "platform/clock.h"
#include "platform/datetext.h"
#include "platform/errorreport.h"
#include "platform/filesystem.h"
#include "platform/messageboxes.h"
#include "platform/platform.h"
#include "platform/windowhelpers.h"
#include "store/reminderstore.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>
#include <QTimeEdit>

#include <algorithm>

using namespace WindowHelpers;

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

Form3::Form3(Platform &platform, ReminderStore &store, std::function<void()> listReminders,
             QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      mPlatform(platform),
      mStore(store),
      mListReminders(std::move(listReminders))
{
    createControls();
    Form_Load();
}

void Form3::createControls()
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Reminder"));
    setAccessibleName(QStringLiteral("Reminder"));
    fixClientTwips(*this, 8040, 5385);

    const auto name = [](QWidget *w, const QString &objectName, const QString &accessible) {
        w->setObjectName(objectName);
        w->setAccessibleName(accessible);
    };

    Label1[0] = new QLabel(QStringLiteral("Date:"), this);
    name(Label1[0], QStringLiteral("Label1(0)"), QStringLiteral("Date:"));
    placeTwips(*Label1[0], 135, 225, 435, 225);

    dtpDate = new QDateEdit(this);
    name(dtpDate, QStringLiteral("dtpDate"), QStringLiteral("Date"));
    placeTwips(*dtpDate, 675, 135, 1590, 375);
    dtpDate->setCalendarPopup(true);
    Label1[0]->setBuddy(dtpDate);

    Label1[1] = new QLabel(QStringLiteral("Time:"), this);
    name(Label1[1], QStringLiteral("Label1(1)"), QStringLiteral("Time:"));
    placeTwips(*Label1[1], 2565, 225, 465, 225);

    dtpTime = new QTimeEdit(this);
    name(dtpTime, QStringLiteral("dtpTime"), QStringLiteral("Time"));
    placeTwips(*dtpTime, 3060, 135, 1410, 375);
    Label1[1]->setBuddy(dtpTime);

    const QLocale &locale = mPlatform.dates.locale();
    dtpDate->setLocale(locale);
    dtpTime->setLocale(locale);
    dtpDate->setDisplayFormat(dateDisplayFormat(locale, mPlatform.dates.shortDateFormat()));
    dtpTime->setDisplayFormat(timeDisplayFormat(locale));

    Frame2 = new QGroupBox(QStringLiteral("Reminder Option"), this);
    name(Frame2, QStringLiteral("Frame2"), QStringLiteral("Reminder Option"));
    placeTwips(*Frame2, 120, 600, 7800, 1815);

    Option1 = new QRadioButton(QStringLiteral("Remind just this one time"), Frame2);
    name(Option1, QStringLiteral("Option1"), Option1->text());
    placeTwips(*Option1, 240, 300, 2775, 225);
    Option1->setChecked(true);

    Option2 = new QRadioButton(QStringLiteral("Remind every day"), Frame2);
    name(Option2, QStringLiteral("Option2"), Option2->text());
    placeTwips(*Option2, 240, 650, 2775, 225);

    Option3 = new QRadioButton(QStringLiteral("Remind every week"), Frame2);
    name(Option3, QStringLiteral("Option3"), Option3->text());
    placeTwips(*Option3, 240, 1000, 2055, 225);

    static constexpr std::array<int, 7> lefts{600, 1440, 2280, 3240, 4080, 4800, 5560};
    for (std::size_t i = 0; i < Check1.size(); ++i) {
        const QString caption = Weekdays::Captions.at(int(i));
        Check1[i] = new QCheckBox(caption, Frame2);
        name(Check1[i], QStringLiteral("Check1(%1)").arg(i), caption.trimmed());
        placeTwips(*Check1[i], lefts[i], 1260, 735, 345);
    }

    Frame1 = new QGroupBox(QStringLiteral("Message"), this);
    name(Frame1, QStringLiteral("Frame1"), QStringLiteral("Message"));
    placeTwips(*Frame1, 120, 2490, 7800, 2265);

    Text1 = new QPlainTextEdit(Frame1);
    name(Text1, QStringLiteral("Text1"), QStringLiteral("Message"));
    placeTwips(*Text1, 255, 300, 7300, 1815);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Text1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab moves on through the window; Enter starts a new line.
    Text1->setTabChangesFocus(true);

    PushButton1 = new QPushButton(QStringLiteral("Save Reminder"), this);
    name(PushButton1, QStringLiteral("PushButton1"), QStringLiteral("Save Reminder"));
    placeTwips(*PushButton1, 120, 4880, 7800, 405);

    applyProgramFonts(*this);
    for (QWidget *caption : std::initializer_list<QWidget *>{Label1[0], Label1[1], Option1, Option2, Option3})
        fitCaption(*caption);
    // Taller options push the weekday row down rather than overlap it.
    const int belowOptions = Option3->geometry().bottom() + 1;
    for (QCheckBox *box : Check1)
        if (box->y() < belowOptions)
            box->move(box->x(), belowOptions);
    // The weekday boxes sit close together (Friday's place even reaches into Saturday's):
    // each ends where the next begins.
    for (std::size_t i = 0; i < Check1.size(); ++i) {
        fitCaption(*Check1[i]);
        if (i + 1 < Check1.size()) {
            const int room = Check1[i + 1]->x() - Check1[i]->x();
            if (Check1[i]->width() > room)
                Check1[i]->resize(std::max(room, Check1[i]->sizeHint().width()), Check1[i]->height());
        }
    }

    QWidget *order[] = {Text1, dtpDate, dtpTime, PushButton1, Option1, Option2, Option3};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    setTabOrder(Option3, Check1[0]);
    for (std::size_t i = 1; i < Check1.size(); ++i)
        setTabOrder(Check1[i - 1], Check1[i]);
    Text1->setFocus();
    for (QRadioButton *option : {Option1, Option2, Option3})
        option->installEventFilter(this);

    connect(PushButton1, &QPushButton::clicked, this, &Form3::PushButton1_Click);
    // Selecting an option, by a click or from code, sets which weekday boxes apply.
    connect(Option1, &QRadioButton::toggled, this, [this](bool on) { if (on) EnableCheckboxes(false); });
    connect(Option2, &QRadioButton::toggled, this, [this](bool on) { if (on) EnableCheckboxes(false); });
    connect(Option3, &QRadioButton::toggled, this, [this](bool on) { if (on) EnableCheckboxes(true); });
}

void Form3::Form_Load()
{
    const QDateTime now = mPlatform.clock.now();
    dtpDate->setDate(now.date());
    // The time the user sees is the time saved: whole minutes.
    dtpTime->setTime(QTime(now.time().hour(), now.time().minute(), 0));
    SetButtonFaceColors(*this);
    // Styles may tint a frame's panel; the controls inside show that panel rather than
    // patches of their own over it (their colour is still the button face).
    for (QWidget *inFrame : Frame2->findChildren<QWidget *>())
        inFrame->setAutoFillBackground(false);
    setWindowIcon(programIcon());
    installProgramPointer(*this, mPlatform.files);
    CenterForm(mPlatform.placement, *this);
}

bool Form3::eventFilter(QObject *watched, QEvent *event)
{
    // The options are one keyboard stop (arrows move within them); Tab lands on the
    // selected one, not on whichever comes first.
    if (event->type() == QEvent::FocusIn) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        auto *option = qobject_cast<QRadioButton *>(watched);
        if (option && !option->isChecked() && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)) {
            for (QRadioButton *selected : {Option1, Option2, Option3}) {
                if (selected->isChecked()) {
                    selected->setFocus(reason);
                    break;
                }
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Form3::setReminder(const Reminder &reminder)
{
    mRemID = reminder.id;
    if (reminder.date.isValid())
        dtpDate->setDate(reminder.date);
    if (reminder.time.isValid())
        dtpTime->setTime(reminder.time);
    Text1->setPlainText(reminder.message);
    // A code the editor does not know keeps the first option, with every weekday box usable.
    switch (reminder.repetition) {
    case Repetition::Once:
        Option1->setChecked(true);
        EnableCheckboxes(false);
        break;
    case Repetition::EveryDay:
        Option2->setChecked(true);
        EnableCheckboxes(false);
        break;
    case Repetition::Weekly:
        Option3->setChecked(true);
        EnableCheckboxes(true);
        break;
    }
    const QStringList days = reminder.weekdays.split(QLatin1Char(','));
    for (std::size_t box = 0; box < Check1.size(); ++box)
        Check1[box]->setChecked(days.contains(Weekdays::Captions.at(int(box))));
}

void Form3::EnableCheckboxes(bool enabled)
{
    for (QCheckBox *box : Check1)
        box->setEnabled(enabled);
}

QString Form3::message() const
{
    // toPlainText() would turn no-break spaces into blanks; the raw text keeps them.
    QString text = Text1->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

void Form3::PushButton1_Click()
{
    ErrorReport report(mPlatform.messages, QStringLiteral("Form3.PushButton1_Click"));
    mSaved = false;
    const QString text = message();

    // 100: only the blank character is trimmed; line breaks or tabs alone are a message.
    if (report.test(100, [&] {
            return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == QLatin1Char(' '); });
        })) {
        // 140
        report.step(140, [&] {
            mPlatform.messages.show(QStringLiteral("Please fill out a message."), MsgStyle::OkOnly,
                                    QString());
        });
        Text1->setFocus();
        return;
    }

    Reminder reminder;
    reminder.id = mRemID.value_or(0);
    if (Option2->isChecked())
        reminder.repetition = Repetition::EveryDay;
    else if (Option3->isChecked())
        reminder.repetition = Repetition::Weekly;
    else
        reminder.repetition = Repetition::Once;

    // Every ticked box counts, whatever the option and whether enabled.
    std::array<bool, 7> ticked{};
    for (std::size_t i = 0; i < Check1.size(); ++i)
        ticked[i] = Check1[i]->isChecked();
    reminder.weekdays = Weekdays::Text(ticked);
    reminder.date = dtpDate->date();
    reminder.time = dtpTime->time();
    reminder.message = text;

    bool written = false;
    if (mRemID)
        written = report.step(130, [&] { mStore.update(reminder); });
    else
        written = report.step(132, [&] { mStore.add(reminder); });
    // A save that did not write is not reported as saved: the report has been shown and
    // the editor stays open with everything typed, so the user can retry or close.
    if (!written)
        return;
    mSaved = true;

    report.step(134, [&] {
        mPlatform.messages.show(QStringLiteral("Reminder saved."), MsgStyle::OkOnly, QString());
    });
    report.step(136, [&] {
        if (mListReminders)
            mListReminders();
    });
    report.step(138, [&] { accept(); });
}

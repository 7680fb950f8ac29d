// The editor's "More…" part: every N, the monthly kind, the end, skipped dates, warnings, the
// reminder's own sound and swell, and a preview of the rule and its next occurrences.
#include "editor/remindereditor.h"

#include "platform/clock.h"
#include "platform/datetext.h"
#include "platform/filedialog.h"
#include "platform/formlayout.h"
#include "platform/platform.h"
#include "platform/windowhelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimeEdit>
#include <QToolButton>

#include <algorithm>

using WindowHelpers::named;
using Frequency = Recurrence::Rule::Frequency;

namespace {

// Warnings and custom units are counted in seconds; the constants build on one another, so Week
// comes to 7 * 24 * 60 * 60 = 604800.
constexpr int Minute = 60;
constexpr int Hour = 60 * Minute;
constexpr int Day = 24 * Hour;
constexpr int Week = 7 * Day;
// One entry per warning box, in the same order as warningBoxes and warningCaptions: box i stands
// for PresetWarnings[i]. formWarnings adds ticked entries by that index, and showDetails maps a
// stored value back to a box by it.
constexpr std::array<int, 5> PresetWarnings{5 * Minute, 15 * Minute, Hour, Day, Week};
// The custom warning's units, largest last.
constexpr std::array<int, 4> WarningUnits{Minute, Hour, Day, Week};
// The swell lengths in seconds offered by swellCombo, each kept as its item's data; 0 is shown as
// "off". showDetails appends any stored value not found here.
constexpr std::array<int, 4> SwellChoices{0, 10, 30, 60};

// The indexes of endCombo's items "never", "on" and "after", in that order. formRule and
// updateMoreControls compare currentIndex against these.
enum EndKind { EndNever, EndUntil, EndCount };

// Called only with 1 to 5 or -1, the values monthlyKindCombo carries. For example, 3 picks
// names[2], "3rd", and -1 gives "last".
QString ordinalText(int n)
{
    static const char *const names[] = {"1st", "2nd", "3rd", "4th", "5th"};
    return n == -1 ? QStringLiteral("last") : QString::fromLatin1(names[n - 1]);
}

// StrongFocus lets Tab reach the button as well as a click. named hands the button back, so a
// caller can assign the result directly.
QToolButton *toolButton(QWidget *parent, const QString &caption, const QString &name, const QString &spoken)
{
    auto *button = new QToolButton(parent);
    button->setText(caption);
    button->setFocusPolicy(Qt::StrongFocus);
    return named(button, name, spoken);
}

// A row's caption; with a buddy it carries the row's Alt letter.
QLabel *caption(QWidget *parent, const QString &text, const QString &name, QWidget *buddy = nullptr)
{
    auto *label = new QLabel(text, parent);
    // The spoken name is the caption without its '&', so "S&kipped dates" is announced as "Skipped
    // dates".
    named(label, name, QString(text).remove(QLatin1Char('&')));
    if (buddy)
        label->setBuddy(buddy);
    return label;
}

// Lays the widgets out left to right, 4 px apart. The trailing stretch keeps them packed at the
// left of the grid cell. The caller passes the returned layout to the grid, which takes it over.
QHBoxLayout *row(std::initializer_list<QWidget *> widgets)
{
    auto *layout = new QHBoxLayout;
    layout->setSpacing(4);
    for (QWidget *w : widgets)
        layout->addWidget(w);
    layout->addStretch(1);
    return layout;
}

} // namespace

// Builds the part as a grid with one row per setting, then wires each control the preview depends
// on. This runs inside createControls after the options, weekday boxes, dateEdit and timeEdit
// exist, because it connects to them and copies dateEdit's display format. createControls then
// sizes and places moreButton and morePanel.
void ReminderEditor::createMorePanel()
{
    // Beside "Remind every year", where the options frame has room; the part opens below the form.
    moreButton = new QToolButton(optionsBox);
    moreButton->setText(QStringLiteral("More\u2026"));
    // The checked state decides whether the part is shown. setMoreShown, fitMorePanel and
    // updatePreview all read isChecked rather than the panel's visibility.
    moreButton->setCheckable(true);
    moreButton->setArrowType(Qt::RightArrow);
    moreButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    moreButton->setFocusPolicy(Qt::StrongFocus);
    moreButton->setAutoRaise(true);
    named(moreButton, QStringLiteral("moreButton"), QStringLiteral("More"));
    // This is only a first place in form units. createControls later resizes the button to its
    // size hint and lines it up with everyYearOption.
    FormLayout::place(*moreButton, 6240, 2000, 1440, 330);
    connect(moreButton, &QToolButton::toggled, this, &ReminderEditor::setMoreShown);

    morePanel = new QFrame(this);
    morePanel->setObjectName(QStringLiteral("morePanel"));
    morePanel->setFrameShape(QFrame::StyledPanel);
    // The panel starts hidden. createControls puts it just below the form at mCollapsedHeight, so
    // it only shows once the window grows past that height.
    morePanel->hide();
    auto *grid = new QGridLayout(morePanel);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(5);
    // line is the grid row being filled; each row is added at line, and line++ moves on to the
    // next.
    int line = 0;

    intervalSpin = named(new QSpinBox(morePanel), QStringLiteral("intervalSpin"), QStringLiteral("Every"));
    // Zero would mean no repetition, so the range starts at 1. An interval of 1 with nothing else
    // set counts as plain in formReminder, so no rule text is written.
    intervalSpin->setRange(1, 999);
    intervalUnitLabel = named(new QLabel(morePanel), QStringLiteral("intervalUnitLabel"), QStringLiteral("Unit"));
    monthlyKindCombo = named(new QComboBox(morePanel), QStringLiteral("monthlyKindCombo"), QStringLiteral("On"));
    // Index 0 is the day-of-month choice and carries no data. Indexes 1 to 6 carry the ordinals 1
    // to 5 and -1, which formRule reads as currentData. updateMoreControls writes the text of item
    // 0 from the chosen date.
    monthlyKindCombo->addItem(QString()); // "on day D", written when the date is known
    for (int n : {1, 2, 3, 4, 5, -1})
        monthlyKindCombo->addItem(QStringLiteral("on the ") + ordinalText(n), n);
    monthlyWeekdayCombo =
        named(new QComboBox(morePanel), QStringLiteral("monthlyWeekdayCombo"), QStringLiteral("Weekday"));
    const QLocale &locale = mPlatform.dates.locale();
    // QLocale numbers days 1 (Monday) to 7 (Sunday), so the data equals the weekday number and the
    // index is day - 1. startMoreAt and showDetails both rely on this.
    for (int day = 1; day <= 7; ++day)
        monthlyWeekdayCombo->addItem(locale.dayName(day, QLocale::ShortFormat), day);
    grid->addWidget(caption(morePanel, QStringLiteral("Every"), QStringLiteral("intervalLabel")), line, 0);
    grid->addLayout(row({intervalSpin, intervalUnitLabel, monthlyKindCombo, monthlyWeekdayCombo}), line++, 1);

    endCombo = named(new QComboBox(morePanel), QStringLiteral("endCombo"), QStringLiteral("Ends"));
    endCombo->addItems({QStringLiteral("never"), QStringLiteral("on"), QStringLiteral("after")});
    untilEdit = named(new QDateEdit(morePanel), QStringLiteral("untilEdit"), QStringLiteral("Until"));
    untilEdit->setCalendarPopup(true);
    countSpin = named(new QSpinBox(morePanel), QStringLiteral("countSpin"), QStringLiteral("Times"));
    countSpin->setRange(1, 9999);
    countSpin->setValue(10);
    countSpin->setSuffix(QStringLiteral(" times"));
    grid->addWidget(caption(morePanel, QStringLiteral("Ends"), QStringLiteral("endLabel")), line, 0);
    grid->addLayout(row({endCombo, untilEdit, countSpin}), line++, 1);

    skipDateEdit = named(new QDateEdit(morePanel), QStringLiteral("skipDateEdit"), QStringLiteral("Date to skip"));
    skipDateEdit->setCalendarPopup(true);
    addSkipButton = toolButton(morePanel, QStringLiteral("Add"), QStringLiteral("addSkipButton"),
                               QStringLiteral("Add skipped date"));
    removeSkipButton = toolButton(morePanel, QStringLiteral("Remove"), QStringLiteral("removeSkipButton"),
                                  QStringLiteral("Remove skipped date"));
    skippedList = named(new QListWidget(morePanel), QStringLiteral("skippedList"), QStringLiteral("Skipped dates"));
    // The list is three text lines tall plus a small margin, so it never pushes the grid taller.
    skippedList->setFixedHeight(3 * skippedList->fontMetrics().height() + 8);
    for (QDateEdit *edit : {untilEdit, skipDateEdit}) {
        edit->setLocale(locale);
        // The until and skip pickers use the main date picker's display format so all dates read
        // alike. This needs that format to be set before createMorePanel runs.
        edit->setDisplayFormat(dateEdit->displayFormat());
    }
    grid->addWidget(caption(morePanel, QStringLiteral("S&kipped dates"), QStringLiteral("skippedLabel"), skipDateEdit),
                    line, 0, Qt::AlignTop);
    {
        auto *buttons = row({skipDateEdit, addSkipButton, removeSkipButton});
        // Position 3 is after the date edit and the two buttons but before row's stretch. Stretch
        // factor 2 gives the list the row's spare width.
        buttons->insertWidget(3, skippedList, 2);
        buttons->setAlignment(skipDateEdit, Qt::AlignTop);
        buttons->setAlignment(addSkipButton, Qt::AlignTop);
        buttons->setAlignment(removeSkipButton, Qt::AlignTop);
        grid->addLayout(buttons, line++, 1);
    }
    // addSkippedDate ignores a date already listed and keeps the list in date order.
    connect(addSkipButton, &QToolButton::clicked, this, [this] { addSkippedDate(skipDateEdit->date()); });
    connect(removeSkipButton, &QToolButton::clicked, this, [this] {
        // Deleting an item removes it from the list. With no current item the pointer is null and
        // delete does nothing; updateMoreControls also keeps Remove disabled in that case.
        delete skippedList->currentItem();
        updateMoreControls();
        updatePreview();
    });
    // Remove stays enabled only while an item is selected.
    connect(skippedList, &QListWidget::currentItemChanged, this, [this] { updateMoreControls(); });

    static constexpr std::array<const char *, 5> warningCaptions{"5 min", "15 min", "1 h", "1 day", "1 week"};
    static constexpr std::array<const char *, 5> warningNames{"warn5MinutesBox", "warn15MinutesBox", "warn1HourBox",
                                                              "warn1DayBox", "warn1WeekBox"};
    auto *warnings = new QHBoxLayout;
    warnings->setSpacing(6);
    for (std::size_t i = 0; i < warningBoxes.size(); ++i) {
        const QString text = QString::fromLatin1(warningCaptions[i]);
        // The spoken name adds "ahead", for example "5 min ahead".
        warningBoxes[i] = named(new QCheckBox(text, morePanel), QString::fromLatin1(warningNames[i]),
                                text + QStringLiteral(" ahead"));
        warnings->addWidget(warningBoxes[i]);
    }
    warnings->addStretch(1);
    // The caption's Alt letter moves focus to the first warning box.
    grid->addWidget(
        caption(morePanel, QStringLiteral("Warnin&gs ahead"), QStringLiteral("warningsLabel"), warningBoxes[0]), line,
        0);
    grid->addLayout(warnings, line++, 1);
    customWarningBox = named(new QCheckBox(QStringLiteral("&Custom"), morePanel), QStringLiteral("customWarningBox"),
                             QStringLiteral("Custom warning"));
    customWarningSpin =
        named(new QSpinBox(morePanel), QStringLiteral("customWarningSpin"), QStringLiteral("Custom warning ahead"));
    customWarningSpin->setRange(1, 999);
    customWarningSpin->setValue(30);
    customWarningUnit =
        named(new QComboBox(morePanel), QStringLiteral("customWarningUnit"), QStringLiteral("Custom warning unit"));
    // The item order must match WarningUnits: formWarnings and showDetails use the combo index
    // directly as an index into WarningUnits.
    customWarningUnit->addItems(
        {QStringLiteral("minutes"), QStringLiteral("hours"), QStringLiteral("days"), QStringLiteral("weeks")});
    grid->addLayout(row({customWarningBox, customWarningSpin, customWarningUnit}), line++, 1);
    // The amount and unit are only editable while Custom is ticked. Their initial disabled state
    // is set at the end of createMorePanel.
    connect(customWarningBox, &QCheckBox::toggled, customWarningSpin, &QWidget::setEnabled);
    connect(customWarningBox, &QCheckBox::toggled, customWarningUnit, &QWidget::setEnabled);

    soundEdit = named(new QLineEdit(morePanel), QStringLiteral("soundEdit"), QStringLiteral("Sound"));
    // Only Browse and Default change the text. The placeholder shows "Default" while the field is
    // empty.
    soundEdit->setReadOnly(true);
    soundEdit->setPlaceholderText(QStringLiteral("Default"));
    browseSoundButton = toolButton(morePanel, QStringLiteral("&Browse\u2026"), QStringLiteral("browseSoundButton"),
                                   QStringLiteral("Browse for a sound"));
    defaultSoundButton = toolButton(morePanel, QStringLiteral("Default"), QStringLiteral("defaultSoundButton"),
                                    QStringLiteral("Default sound"));
    grid->addWidget(caption(morePanel, QStringLiteral("Sound"), QStringLiteral("soundLabel")), line, 0);
    {
        auto *sound = new QHBoxLayout;
        sound->setSpacing(4);
        sound->addWidget(soundEdit, 1);
        sound->addWidget(browseSoundButton);
        sound->addWidget(defaultSoundButton);
        grid->addLayout(sound, line++, 1);
    }
    connect(browseSoundButton, &QToolButton::clicked, this, [this] {
        // When the dialog returns no file, the field keeps its current text.
        if (const auto file = mPlatform.fileDialog.openFile(this, QStringLiteral("Sound for This Reminder"),
                                                            QStringLiteral("Wav Files (*.wav)")))
            soundEdit->setText(*file);
    });
    connect(defaultSoundButton, &QToolButton::clicked, soundEdit, &QLineEdit::clear);

    swellCombo = named(new QComboBox(morePanel), QStringLiteral("swellCombo"), QStringLiteral("Swell"));
    for (int seconds : SwellChoices)
        swellCombo->addItem(seconds == 0 ? QStringLiteral("off") : QStringLiteral("%1 s").arg(seconds), seconds);
    grid->addWidget(caption(morePanel, QStringLiteral("Swe&ll"), QStringLiteral("swellLabel"), swellCombo), line, 0);
    grid->addLayout(row({swellCombo}), line++, 1);

    ruleText = named(new QLabel(morePanel), QStringLiteral("ruleText"), QStringLiteral("Repeats"));
    ruleText->setWordWrap(true);
    // Plain text makes the rule's words show literally, even if they contain markup characters.
    ruleText->setTextFormat(Qt::PlainText);
    grid->addWidget(caption(morePanel, QStringLiteral("Repeats"), QStringLiteral("ruleLabel")), line, 0);
    grid->addWidget(ruleText, line++, 1);
    occurrencesText = named(new QLabel(morePanel), QStringLiteral("occurrencesText"), QStringLiteral("Next"));
    occurrencesText->setTextFormat(Qt::PlainText);
    // The listed occurrences can be selected, so they can be copied.
    occurrencesText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    grid->addWidget(caption(morePanel, QStringLiteral("Next"), QStringLiteral("nextLabel")), line, 0, Qt::AlignTop);
    grid->addWidget(occurrencesText, line++, 1);
    // Only the controls column takes spare width; the captions in column 0 stay as narrow as their
    // text.
    grid->setColumnStretch(1, 1);

    // Every change the preview depends on shows at once.
    const auto preview = [this] { updatePreview(); };
    // Changes that alter which controls apply, or their wording (option, date, interval, monthly
    // kind, end), refresh the controls as well as the preview. The other changes only refresh the
    // preview.
    const auto controls = [this] {
        updateMoreControls();
        updatePreview();
    };
    for (QRadioButton *option : options())
        connect(option, &QRadioButton::toggled, this, controls);
    for (QCheckBox *box : weekdayBoxes)
        connect(box, &QCheckBox::toggled, this, preview);
    // A new date rewrites "on day D"; for example, a date on the 31st reads "on day 31".
    connect(dateEdit, &QDateEdit::dateChanged, this, controls);
    connect(timeEdit, &QTimeEdit::timeChanged, this, preview);
    // The interval changes the unit's plural: 1 shows "week", 2 shows "weeks".
    connect(intervalSpin, &QSpinBox::valueChanged, this, controls);
    connect(monthlyKindCombo, &QComboBox::currentIndexChanged, this, controls);
    connect(monthlyWeekdayCombo, &QComboBox::currentIndexChanged, this, preview);
    connect(endCombo, &QComboBox::currentIndexChanged, this, controls);
    connect(untilEdit, &QDateEdit::dateChanged, this, preview);
    connect(countSpin, &QSpinBox::valueChanged, this, preview);

    // toggled only fires on a change, so the starting disabled state has to match the unticked
    // Custom box by hand.
    customWarningSpin->setEnabled(false);
    customWarningUnit->setEnabled(false);
}

// Shows or hides the part and keeps the button's checked state, its arrow and the window height in
// step.
void ReminderEditor::setMoreShown(bool shown)
{
    if (moreButton->isChecked() != shown) {
        // setChecked emits toggled, which calls this method again with matching state; that second
        // call does the work, and returning here stops it being done twice.
        moreButton->setChecked(shown); // comes back here through toggled
        return;
    }
    moreButton->setArrowType(shown ? Qt::DownArrow : Qt::RightArrow);
    if (!shown) {
        morePanel->hide();
        // Collapsing restores the height measured in createControls before the part was placed
        // below the form.
        setFixedHeight(mCollapsedHeight);
        return;
    }
    morePanel->show();
    updateMoreControls();
    // updatePreview ends in fitMorePanel, which grows the window to hold the part.
    updatePreview();
    // Not shown yet (Edit opening a reminder with details): centred at its full size instead.
    if (!isVisible())
        WindowHelpers::centerWindow(mPlatform.placement, *this);
    // A window grown past the bottom of the screen moves up as far as it must.
    else if (const QScreen *where = screen()) {
        // For example, with a frame bottom of 1100 and a screen bottom of 1040, the window moves
        // up by 60. It never moves above the top of the available area.
        const QRect room = where->availableGeometry();
        const QRect frame = frameGeometry();
        if (frame.bottom() > room.bottom())
            move(x(), std::max(room.top(), y() - (frame.bottom() - room.bottom())));
    }
}

void ReminderEditor::fitMorePanel()
{
    // While collapsed, the window keeps mCollapsedHeight.
    if (!moreButton->isChecked())
        return;
    // The rule's words wrap: the part is as tall as they need at its width.
    const int needed =
        morePanel->hasHeightForWidth() ? morePanel->heightForWidth(morePanel->width()) : morePanel->sizeHint().height();
    // The part is never made shorter than its size hint.
    morePanel->resize(morePanel->width(), std::max(needed, morePanel->sizeHint().height()));
    // bottom() is the last pixel row, hence the +1. Another 100 form units are added as a margin
    // below the part.
    setFixedHeight(morePanel->geometry().bottom() + 1 + FormLayout::pixels(100));
}

void ReminderEditor::startMoreAt(const QDate &start)
{
    // The default end date is three months after the start. QDate::addMonths uses the month's last
    // day when the day does not exist, so a start on 31 January gives 30 April in a common year.
    untilEdit->setDate(start.addMonths(3));
    skipDateEdit->setDate(start);
    // dayOfWeek runs from 1 (Monday) to 7, so day - 1 is the matching combo index.
    monthlyWeekdayCombo->setCurrentIndex(start.dayOfWeek() - 1);
}

void ReminderEditor::updateMoreControls()
{
    const bool repeats = !onceOption->isChecked();
    const bool monthOrYear = everyMonthOption->isChecked() || everyYearOption->isChecked();
    const int n = intervalSpin->value();
    // unit is null only when the reminder is one-time; the unit label is then left blank.
    const char *unit = everyDayOption->isChecked()     ? "day"
                       : weeklyOption->isChecked()     ? "week"
                       : everyMonthOption->isChecked() ? "month"
                       : everyYearOption->isChecked()  ? "year"
                                                       : nullptr;
    intervalUnitLabel->setText(!unit ? QString()
                                     : QString::fromLatin1(unit) + (n == 1 ? QString() : QStringLiteral("s")));
    const QDate start = dateEdit->date();
    monthlyKindCombo->setItemText(0, QStringLiteral("on day %1").arg(start.day()));
    for (QWidget *w : std::initializer_list<QWidget *>{intervalSpin, intervalUnitLabel, endCombo, skipDateEdit,
                                                       addSkipButton, skippedList})
        w->setEnabled(repeats);
    removeSkipButton->setEnabled(repeats && skippedList->currentItem());
    monthlyKindCombo->setVisible(monthOrYear);
    // The weekday picker only matters when an ordinal choice (index > 0) is selected.
    monthlyWeekdayCombo->setVisible(monthOrYear && monthlyKindCombo->currentIndex() > 0);
    // "Ends on [date]", "Ends after [10 times]": only the field the choice reads on with.
    untilEdit->setVisible(endCombo->currentIndex() == EndUntil);
    countSpin->setVisible(endCombo->currentIndex() == EndCount);
    untilEdit->setEnabled(repeats);
    countSpin->setEnabled(repeats);
}

// Returns nothing for a one-time reminder. Otherwise it builds the rule from the chosen option and
// the part's controls.
std::optional<Recurrence::Rule> ReminderEditor::formRule() const
{
    Recurrence::Rule rule;
    if (everyDayOption->isChecked()) {
        rule.frequency = Frequency::Daily;
    } else if (weeklyOption->isChecked()) {
        rule.frequency = Frequency::Weekly;
        // Box i sets bit i, with Monday as bit 0; for example, Monday and Wednesday give 0b101,
        // which is 5.
        for (std::size_t i = 0; i < weekdayBoxes.size(); ++i)
            if (weekdayBoxes[i]->isChecked())
                rule.weekdays |= 1u << i;
    } else if (everyMonthOption->isChecked()) {
        rule.frequency = Frequency::Monthly;
    } else if (everyYearOption->isChecked()) {
        rule.frequency = Frequency::Yearly;
    } else {
        return std::nullopt;
    }
    rule.interval = intervalSpin->value();
    if (rule.frequency == Frequency::Monthly || rule.frequency == Frequency::Yearly) {
        // Index 0, "on day D", sets neither ordinal nor weekday, leaving the rule's own values.
        if (monthlyKindCombo->currentIndex() > 0) {
            rule.ordinal = monthlyKindCombo->currentData().toInt();
            rule.weekday = monthlyWeekdayCombo->currentData().toInt();
        }
    }
    // "never" sets neither until nor count.
    if (endCombo->currentIndex() == EndUntil)
        rule.until = untilEdit->date();
    else if (endCombo->currentIndex() == EndCount)
        rule.count = countSpin->value();
    return rule;
}

QList<int> ReminderEditor::formWarnings() const
{
    // Starts from the hidden warnings, then adds the ticked presets and the custom value. Sorting
    // and removing duplicates keeps each offset once: with 5 min ticked and a custom 5 minutes,
    // 300 appears only once.
    QList<int> warnings = mOtherWarnings;
    for (std::size_t i = 0; i < warningBoxes.size(); ++i)
        if (warningBoxes[i]->isChecked())
            warnings << PresetWarnings[i];
    if (customWarningBox->isChecked())
        warnings << customWarningSpin->value() * WarningUnits[std::size_t(customWarningUnit->currentIndex())];
    std::sort(warnings.begin(), warnings.end());
    warnings.erase(std::unique(warnings.begin(), warnings.end()), warnings.end());
    return warnings;
}

Reminder ReminderEditor::formReminder() const
{
    Reminder reminder;
    // A new reminder gets id 0.
    reminder.id = mReminderId.value_or(0);
    if (everyDayOption->isChecked())
        reminder.repetition = Repetition::EveryDay;
    else if (weeklyOption->isChecked())
        reminder.repetition = Repetition::Weekly;
    else if (everyMonthOption->isChecked())
        reminder.repetition = Repetition::EveryMonth;
    else if (everyYearOption->isChecked())
        reminder.repetition = Repetition::EveryYear;
    else
        reminder.repetition = Repetition::Once;

    // Every ticked box counts, whatever the option and whether enabled.
    std::array<bool, 7> ticked{};
    for (std::size_t i = 0; i < weekdayBoxes.size(); ++i)
        ticked[i] = weekdayBoxes[i]->isChecked();
    reminder.weekdays = Weekdays::Text(ticked);
    reminder.date = dateEdit->date();
    reminder.time = timeEdit->time();

    ReminderDetails &details = reminder.details;
    const auto rule = formRule();
    // Skipped dates and moved occurrences are kept only for a repeating reminder; a one-time
    // reminder drops them.
    if (rule) {
        for (int i = 0; i < skippedList->count(); ++i)
            details.skipped << skippedList->item(i)->data(Qt::UserRole).toDate();
        if (mOpened)
            details.moved = mOpened->details.moved;
    }
    details.warnings = formWarnings();
    details.sound = soundEdit->text();
    details.swellSeconds = swellCombo->currentData().toInt();

    // An opened rule left as it was goes back as it was read, in its own words, even one this
    // version cannot hold (shown as the row's repetition).
    if (mOpened && !mOpened->details.rule.isEmpty() && rule == mOpenedRule && mOpened->date == reminder.date) {
        // The row's repetition and weekdays go back as opened too, so an untouched rule leaves the
        // whole row as read.
        details.rule = mOpened->details.rule;
        reminder.repetition = mOpened->repetition;
        reminder.weekdays = mOpened->weekdays;
        return reminder;
    }
    // What the five options say alone stays in the row alone, exactly as before.
    const bool plain =
        !rule || (rule->interval == 1 && rule->ordinal == 0 && !rule->until.isValid() && rule->count == 0);
    if (!plain)
        Recurrence::setRule(reminder, rule);
    return reminder;
}

void ReminderEditor::addSkippedDate(const QDate &date)
{
    // The list is kept in ascending date order using the QDate in UserRole. For example, with
    // dates on the 3rd and the 10th listed, a date on the 7th stops the scan at index 1 and is
    // inserted there. An equal date returns with no change.
    int at = 0;
    for (; at < skippedList->count(); ++at) {
        const QDate listed = skippedList->item(at)->data(Qt::UserRole).toDate();
        if (listed == date)
            return;
        if (listed > date)
            break;
    }
    // The shown text is the short date; the QDate in UserRole is what comparisons and formReminder
    // read.
    auto *item = new QListWidgetItem(mPlatform.dates.shortDate(date));
    item->setData(Qt::UserRole, date);
    skippedList->insertItem(at, item);
    updatePreview();
}

void ReminderEditor::showDetails(const Reminder &reminder)
{
    const ReminderDetails &details = reminder.details;
    // dateEdit already holds the reminder's date (setReminder sets it first), so the part's
    // defaults follow that date.
    startMoreAt(dateEdit->date());
    // The rule read here is kept for formReminder, which compares it with the form's rule. The
    // form only shows it when the row has rule text and that text could be read.
    mOpenedRule = Recurrence::ruleOf(reminder);
    if (!details.rule.isEmpty() && mOpenedRule) {
        const Recurrence::Rule &rule = *mOpenedRule;
        QRadioButton *option = rule.frequency == Frequency::Daily     ? everyDayOption
                               : rule.frequency == Frequency::Weekly  ? weeklyOption
                               : rule.frequency == Frequency::Monthly ? everyMonthOption
                                                                      : everyYearOption;
        option->setChecked(true);
        setWeekdaysEnabled(option == weeklyOption);
        if (rule.frequency == Frequency::Weekly && rule.weekdays != 0) {
            const auto ticked = Weekdays::Ticked(rule.weekdays);
            for (std::size_t i = 0; i < weekdayBoxes.size(); ++i)
                weekdayBoxes[i]->setChecked(ticked[i]);
        }
        intervalSpin->setValue(rule.interval);
        const int kind = monthlyKindCombo->findData(rule.ordinal);
        // An ordinal the combo does not offer falls back to the day-of-month choice.
        monthlyKindCombo->setCurrentIndex(rule.ordinal == 0 || kind < 0 ? 0 : kind);
        if (rule.weekday >= 1 && rule.weekday <= 7)
            monthlyWeekdayCombo->setCurrentIndex(rule.weekday - 1);
        if (rule.until.isValid()) {
            endCombo->setCurrentIndex(EndUntil);
            untilEdit->setDate(rule.until);
        } else if (rule.count > 0) {
            endCombo->setCurrentIndex(EndCount);
            countSpin->setValue(rule.count);
        }
    }
    // The list is cleared first. addSkippedDate skips a date already listed, so a date stored
    // twice shows once.
    skippedList->clear();
    for (const QDate &date : details.skipped)
        addSkippedDate(date);

    mOtherWarnings.clear();
    bool customShown = false;
    // Each stored warning either ticks its preset box, fills the Custom field if it is the first
    // other warning, or goes to mOtherWarnings, which formWarnings writes back.
    for (int seconds : details.warnings) {
        const auto preset = std::find(PresetWarnings.begin(), PresetWarnings.end(), seconds);
        if (preset != PresetWarnings.end()) {
            warningBoxes[std::size_t(preset - PresetWarnings.begin())]->setChecked(true);
        } else if (!customShown) {
            // In the largest unit that says it exactly.
            std::size_t unit = WarningUnits.size() - 1;
            // For example, 5400 s is not a whole number of weeks, days or hours (5400 % 3600 =
            // 1800), but it is 90 minutes. The loop stops at minutes whatever the value.
            while (unit > 0 && seconds % WarningUnits[unit] != 0)
                --unit;
            // The test is repeated because even minutes may not divide the value (for example 90
            // s). A value over the spin's maximum is also kept aside: 60000 s is 1000 minutes,
            // which exceeds 999.
            if (seconds % WarningUnits[unit] == 0 && seconds / WarningUnits[unit] <= customWarningSpin->maximum()) {
                customWarningUnit->setCurrentIndex(int(unit));
                customWarningSpin->setValue(seconds / WarningUnits[unit]);
                customWarningBox->setChecked(true);
                customShown = true;
            } else {
                mOtherWarnings << seconds;
            }
        } else {
            mOtherWarnings << seconds;
        }
    }
    soundEdit->setText(details.sound);
    int swell = swellCombo->findData(details.swellSeconds);
    if (swell < 0) {
        // Another program's choice is kept and shown as it is.
        swellCombo->addItem(QStringLiteral("%1 s").arg(details.swellSeconds), details.swellSeconds);
        // The new item is the last one, so its index is count - 1.
        swell = swellCombo->count() - 1;
    }
    swellCombo->setCurrentIndex(swell);
    // Any details open the part. When the window is not yet visible, setMoreShown centres it at
    // its full size.
    setMoreShown(!details.isEmpty());
    // setMoreShown(false) on an already collapsed part returns before refreshing anything, so the
    // controls are refreshed here to follow the loaded values.
    updateMoreControls();
    updatePreview();
}

void ReminderEditor::updatePreview()
{
    // Nothing is computed while the part is hidden.
    if (!moreButton->isChecked())
        return;
    const Reminder reminder = formReminder();
    const auto rule = formRule();
    QString words = rule ? Recurrence::describe(*rule, reminder.date) : QStringLiteral("Once");
    // Another program's rule this version cannot hold is kept as written and rings as the row says.
    QString whyNot;
    // The note appears only when the rule text is still the opened one and fromText rejects it;
    // whyNot then holds the reason.
    if (mOpened && reminder.details.rule == mOpened->details.rule && !reminder.details.rule.isEmpty()
        && !Recurrence::Rule::fromText(reminder.details.rule, reminder.date, &whyNot))
        words = QStringLiteral("%1 here; kept as written: %2").arg(words, whyNot);
    ruleText->setText(words);

    const QLocale &locale = mPlatform.dates.locale();
    const auto timeText = [&](const QTime &time) { return locale.toString(time, QLocale::ShortFormat); };
    QStringList moved;
    // Each key joins a moved occurrence's ISO date and time strings, so an occurrence can be
    // matched by its exact date and time.
    for (const auto &m : reminder.details.moved)
        moved << m.date.toString(Qt::ISODate) + m.time.toString(Qt::ISODate);
    QStringList lines;
    // These are the next five occurrences after the clock's current time.
    for (const QDateTime &at : Recurrence::nextOccurrences(reminder, mPlatform.clock.now(), 5)) {
        QString line = locale.dayName(at.date().dayOfWeek(), QLocale::ShortFormat) + QLatin1Char(' ')
                       + mPlatform.dates.shortDate(at.date()) + QLatin1Char(' ');
        const bool movedHere = moved.contains(at.date().toString(Qt::ISODate) + at.time().toString(Qt::ISODate));
        // A time the clock skips that day rings after the gap: say so beside the time asked for.
        if (!movedHere && at.time() != reminder.time)
            line += timeText(reminder.time) + QStringLiteral(" (clock change: %1)").arg(timeText(at.time()));
        else
            line += timeText(at.time());
        lines << line;
    }
    // "none ahead" appears when no occurrence follows the current time.
    occurrencesText->setText(lines.isEmpty() ? QStringLiteral("none ahead") : lines.join(QLatin1Char('\n')));
    // The new text may change the part's height, so the window is refitted after each update.
    fitMorePanel();
}

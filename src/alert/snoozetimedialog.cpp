/*
 * Asks for a moment to snooze until, as a choice of today or tomorrow plus a time of day to the
 * minute, and hands it on through chosenMoment. The fields start an hour ahead of the clock, and
 * chosen() turns them into a date-time only when asked. Accepting checks that moment against the
 * clock again: one already past shows the problem line and keeps the dialog open, and any later
 * edit hides that line.
 */
#include "alert/snoozetimedialog.h"

#include "platform/clock.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>

SnoozeTimeDialog::SnoozeTimeDialog(Clock &clock, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      mClock(clock)
{
    setObjectName(QStringLiteral("SnoozeTimeDialog"));
    setWindowTitle(QStringLiteral("Snooze until"));

    dayBox = new QComboBox(this);
    dayBox->setObjectName(QStringLiteral("dayBox"));
    dayBox->setAccessibleName(QStringLiteral("Day"));
    dayBox->addItems({QStringLiteral("Today"), QStringLiteral("Tomorrow")});
    timeEdit = new QTimeEdit(this);
    timeEdit->setObjectName(QStringLiteral("timeEdit"));
    timeEdit->setAccessibleName(QStringLiteral("Time"));
    timeEdit->setDisplayFormat(QStringLiteral("HH:mm"));
    auto *dayLabel = new QLabel(QStringLiteral("&Day:"), this);
    dayLabel->setBuddy(dayBox);
    auto *timeLabel = new QLabel(QStringLiteral("&Time:"), this);
    timeLabel->setBuddy(timeEdit);

    problemLabel = new QLabel(this);
    problemLabel->setObjectName(QStringLiteral("problemLabel"));
    problemLabel->setTextFormat(Qt::PlainText);
    problemLabel->setWordWrap(true);
    problemLabel->hide();

    snoozeButton = new QPushButton(QStringLiteral("S&nooze"), this);
    snoozeButton->setObjectName(QStringLiteral("snoozeButton"));
    snoozeButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    // Goes through the overriding accept(), so the Snooze button cannot pass a moment that has
    // already gone.
    connect(snoozeButton, &QPushButton::clicked, this, &SnoozeTimeDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &SnoozeTimeDialog::reject);

    auto *grid = new QGridLayout(this);
    grid->addWidget(dayLabel, 0, 0);
    grid->addWidget(dayBox, 0, 1);
    grid->addWidget(timeLabel, 1, 0);
    grid->addWidget(timeEdit, 1, 1);
    grid->addWidget(problemLabel, 2, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(snoozeButton);
    buttons->addWidget(cancelButton);
    grid->addLayout(buttons, 3, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // An hour from now, to the minute: the same day unless that passes midnight.
    const QDateTime now = mClock.now();
    const QDateTime hourOn = now.addSecs(3600);
    // At 23:30 the hour ahead is 00:30 on the next date, so "Tomorrow" is picked with 00:30.
    dayBox->setCurrentIndex(hourOn.date() == now.date() ? 0 : 1);
    timeEdit->setTime(QTime(hourOn.time().hour(), hourOn.time().minute()));
    const auto clearProblem = [this] {
        problemLabel->hide();
        timeEdit->setAccessibleDescription(QString());
    };
    // A refusal no longer applies once either field changes, so the line and the description read
    // out with the time both go.
    connect(dayBox, &QComboBox::currentIndexChanged, this, clearProblem);
    connect(timeEdit, &QTimeEdit::timeChanged, this, clearProblem);
}

QDateTime SnoozeTimeDialog::chosen() const
{
    // Reads the clock on each call, so a dialog left open past midnight takes "Today" as the new
    // date.
    const QDate today = mClock.now().date();
    return QDateTime(dayBox->currentIndex() == 1 ? today.addDays(1) : today, timeEdit->time());
}

void SnoozeTimeDialog::accept()
{
    const QDateTime end = chosen();
    // A moment equal to now counts as passed: 14:05 chosen at 14:05:30 is refused.
    if (end <= mClock.now()) {
        problemLabel->setText(QStringLiteral("%1 has passed today: choose a later time, or tomorrow.")
                                  .arg(timeEdit->time().toString(QStringLiteral("HH:mm"))));
        problemLabel->show();
        // Read out where the focus goes back to.
        timeEdit->setAccessibleDescription(problemLabel->text());
        timeEdit->setFocus();
        return;
    }
    // The base accept() runs first, so the dialog has closed with its result before any listener
    // acts on the moment.
    QDialog::accept();
    emit chosenMoment(end);
}

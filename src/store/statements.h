#pragma once

#include "store/reminderstore.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

#include <array>

// The repetition code kept in the Option column.
enum class ReminderOption { Once = 1, EveryDay = 2, Weekly = 3 };

// One row of tblReminders.
struct ReminderRecord
{
    qint64 ID = 0;
    int Option = 0;
    QDate StartDate;
    QTime StartTime;
    QString Reminder;
    QString Weekdays;
};

// Every statement the program sends to the reminder table is composed here and nowhere else.
namespace Statements {
QString ListingQuery();
// Throws AppError for an invalid date or time.
QString Insert(int code, const QDate &date, const QTime &time, const QString &message,
               const QString &weekdayText);
// Throws AppError for an invalid date or time, or a row key that is not a whole number.
QString Update(int code, const QDate &date, const QTime &time, const QString &message,
               const QString &weekdayText, const QString &rowKey);
// Throws AppError for a row key that is not a whole number.
QString Delete(const QString &rowKey);
QString SampleInsert();

// Month first ("10/23/2012") whatever the user's locale, so the engine never swaps day and month.
QString DateLiteral(const QDate &date);
// English 12-hour form with seconds ("3:03:00 PM") whatever the user's locale.
QString TimeLiteral(const QTime &time);
// Between apostrophes, each apostrophe doubled.
QString Quoted(const QString &text);
}

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QTime>

// The text form of start dates and times in the reminder table, as every version writes it:
// "YYYY-MM-DD HH:MM:SS", a date alone with 00:00:00, a time alone dated 1899-12-30.
namespace StoredDateTime {

// Throw AppError for an invalid date or time, or a year outside 1 to 9999.
QByteArray fromDate(const QDate &date);
QByteArray fromTime(const QTime &time);

// A stored text's date and time parts, each invalid when it cannot be read. The written form
// is read without help (a minute without seconds, a T for the blank and a fraction of a second
// too); any other ISO 8601 date and time as Qt reads it.
struct Parts
{
    QDate date;
    QTime time;
};
Parts read(QByteArrayView text);

// Times are entered in whole minutes: a moment counted from now ("in 20 minutes") becomes the
// first whole minute at or after it, so it never rings early.
QDateTime wholeMinuteAtOrAfter(const QDateTime &moment);

} // namespace StoredDateTime

/*
 * Composes the full text of each statement sent to tblReminders, with every value written into the
 * text as a literal: dates and times between # signs in fixed month-first and English 12-hour
 * forms, texts between apostrophes, and row keys only after they pass the whole-number check.
 * Insert and Update check their date and time as they build the text, so an unreadable value
 * throws AppError instead of producing a statement.
 */
#include "store/statements.h"

#include "platform/apperror.h"

namespace {

QString insertHead()
{
    // The column list ends with the open parenthesis, so every caller appends the five values in
    // this order and closes it.
    return QStringLiteral("insert into tblReminders ([Option],[StartDate],[StartTime],[Reminder],[Weekdays]) values (");
}

// The key comes from a list column: only a whole number may ever reach the statement text.
QString checkedRowKey(const QString &rowKey)
{
    // At most 19 digits and no sign: more digits always overflow qint64. toLongLong below still
    // rejects 19-digit values above its maximum, e.g. "9999999999999999999".
    bool digitsOnly = !rowKey.isEmpty() && rowKey.size() <= 19;
    for (QChar c : rowKey) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            digitsOnly = false;
            break;
        }
    }
    bool fits = false;
    if (digitsOnly)
        rowKey.toLongLong(&fits);
    if (!digitsOnly || !fits)
        throw AppError(QStringLiteral("The row key \"%1\" is not a whole number; no statement was sent.")
                           .arg(rowKey.left(40)));
    return rowKey;
}

} // namespace

namespace Statements {

QString ListingQuery()
{
    return QStringLiteral("select * from tblReminders order by startdate,starttime");
}

QString DateLiteral(const QDate &date)
{
    if (!date.isValid())
        throw AppError(QStringLiteral("The reminder has no valid start date."));
    if (date.year() < 1)
        throw AppError(QStringLiteral("The start date %1 is before the year 1.").arg(date.toString(Qt::ISODate)));
    // Month and day are not padded and the year is padded to four digits: 1 March 2024 gives
    // "3/1/2024", and 23 October of year 5 gives "10/23/0005".
    return QStringLiteral("%1/%2/%3").arg(date.month()).arg(date.day()).arg(date.year(), 4, 10, QLatin1Char('0'));
}

QString TimeLiteral(const QTime &time)
{
    if (!time.isValid())
        throw AppError(QStringLiteral("The reminder has no valid start time."));
    // Hour 0 reads as 12 AM, 12 as 12 PM and 15 as 3 PM.
    const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return QStringLiteral("%1:%2:%3 %4")
        .arg(hour12)
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.second(), 2, 10, QLatin1Char('0'))
        .arg(time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QString Quoted(const QString &text)
{
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

QString Insert(int code, const QDate &date, const QTime &time, const QString &message,
               const QString &weekdayText)
{
    return insertHead() + QString::number(code) + QStringLiteral(",#") + DateLiteral(date) + QStringLiteral("#,#")
        + TimeLiteral(time) + QStringLiteral("#,") + Quoted(message) + QLatin1Char(',') + Quoted(weekdayText)
        + QLatin1Char(')');
}

QString Update(int code, const QDate &date, const QTime &time, const QString &message,
               const QString &weekdayText, const QString &rowKey)
{
    const QString key = checkedRowKey(rowKey);
    return QStringLiteral("update tblReminders set [Option]=") + QString::number(code)
        + QStringLiteral(",[StartDate]=#") + DateLiteral(date) + QStringLiteral("#,[StartTime]=#")
        + TimeLiteral(time) + QStringLiteral("#,[Reminder]=") + Quoted(message) + QStringLiteral(",[Weekdays]=")
        + Quoted(weekdayText) + QStringLiteral(" where id=") + key;
}

QString Delete(const QString &rowKey)
{
    return QStringLiteral("delete from tblReminders where id=") + checkedRowKey(rowKey);
}

QString SampleInsert()
{
    return insertHead() + QStringLiteral("1,#10/23/2012#,#3:03:00 PM#,'Sample Reminder','')");
}

} // namespace Statements

#include "store/storeddatetime.h"

#include "platform/apperror.h"

#include <QDateTime>

#include <cstdio>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads n digits at p; -1 when any is not a digit.
int digits(const char *p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (!isDigit(p[i]))
            return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

// The day of a four-digit year (there is no year 0), month and day; invalid when there is no
// such day. Worked out here rather than by QDate's constructor: a listing reads two per row.
QDate gregorianDate(int year, int month, int day)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || month < 1 || month > 12 || day < 1)
        return QDate();
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    if (day > kDays[month - 1] + (month == 2 && leap ? 1 : 0))
        return QDate();
    const int a = (14 - month) / 12;
    const qint64 y = qint64(year) + 4800 - a;
    const int m = month + 12 * a - 3;
    return QDate::fromJulianDay(day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045);
}

// The written form and its near relatives, by hand: this is the common case over many rows.
bool readWrittenForm(const char *p, qsizetype n, QDate &date, QTime &time)
{
    if (n < 10 || p[4] != '-' || p[7] != '-')
        return false;
    const int year = digits(p, 4), month = digits(p + 5, 2), day = digits(p + 8, 2);
    if (year < 0 || month < 0 || day < 0)
        return false;
    const QDate d = gregorianDate(year, month, day);
    if (!d.isValid())
        return false;
    int hour = 0, minute = 0, second = 0, ms = 0;
    if (n > 10) {
        if ((p[10] != ' ' && p[10] != 'T') || n < 16 || p[13] != ':')
            return false;
        hour = digits(p + 11, 2);
        minute = digits(p + 14, 2);
        qsizetype at = 16;
        if (n > at) {
            if (p[at] != ':' || n < at + 3)
                return false;
            second = digits(p + at + 1, 2);
            at += 3;
            if (n > at) {
                if (p[at] != '.' || n == at + 1)
                    return false;
                int scale = 100;
                for (qsizetype i = at + 1; i < n; ++i) {
                    if (!isDigit(p[i]))
                        return false;
                    ms += (p[i] - '0') * scale;
                    scale /= 10;
                }
            }
        }
        if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
            return false;
    }
    date = d;
    time = QTime::fromMSecsSinceStartOfDay(((hour * 60 + minute) * 60 + second) * 1000 + ms);
    return true;
}

} // namespace

namespace StoredDateTime {

QByteArray fromDate(const QDate &date)
{
    if (!date.isValid())
        throw AppError(QStringLiteral("The reminder has no valid start date."));
    if (date.year() < 1 || date.year() > 9999)
        throw AppError(
            QStringLiteral("The start date %1 is outside the years 1 to 9999.").arg(date.toString(Qt::ISODate)));
    char text[24];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d 00:00:00", date.year(), date.month(), date.day());
    return QByteArray(text);
}

QByteArray fromTime(const QTime &time)
{
    if (!time.isValid())
        throw AppError(QStringLiteral("The reminder has no valid start time."));
    char text[24];
    std::snprintf(text, sizeof text, "1899-12-30 %02d:%02d:%02d", time.hour(), time.minute(), time.second());
    return QByteArray(text);
}

Parts read(QByteArrayView text)
{
    Parts parts;
    if (readWrittenForm(text.data(), text.size(), parts.date, parts.time))
        return parts;
    // Other programs may have written other ISO forms (24:00, a zone, a comma fraction). Their
    // parts count as written, even where the local clock skips that time.
    const QDateTime other = QDateTime::fromString(QString::fromUtf8(text), Qt::ISODateWithMs);
    parts.date = other.date();
    parts.time = other.time();
    return parts;
}

} // namespace StoredDateTime

QDateTime StoredDateTime::wholeMinuteAtOrAfter(const QDateTime &moment)
{
    const QTime t = moment.time();
    const QDateTime minute(moment.date(), QTime(t.hour(), t.minute()));
    return minute < moment ? minute.addSecs(60) : minute;
}

#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

// The user's short date and long time forms, both ways. Four-digit years and no time-zone
// suffix; the C/POSIX locale counts as US English.
class DateText
{
public:
    explicit DateText(const QLocale &locale = QLocale());

    QString shortDate(const QDate &date) const;
    QString longTime(const QTime &time) const;
    // Empty text for an invalid value; the date and time joined by one blank otherwise.
    QString dateTime(const QDateTime &moment) const;

    // Invalid results on text that does not read in the locale's form.
    QDate parseDate(const QString &text) const;
    QTime parseTime(const QString &text) const;

    const QLocale &locale() const { return mLocale; }
    QString shortDateFormat() const { return mDateFormat; }
    QString longTimeFormat() const { return mTimeFormat; }

private:
    QLocale mLocale;
    QString mDateFormat;
    QString mTimeFormat;
};

/*
 * Derives two formats from a locale: its short date form, with each one-to-three-letter year field
 * widened to four, and its long time form, with the time-zone field removed. These formats then
 * format and parse dates and times. Parsing tries them first and falls back to the locale's own
 * short forms.
 */
#include "platform/datetext.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

QLocale effectiveLocale(const QLocale &locale)
{
    // The C/POSIX locale reads and writes like US English.
    if (locale.language() == QLocale::C)
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

QString fourDigitYears(QString format)
{
    // The lookarounds keep longer runs whole: "d/M/yy" becomes "d/M/yyyy" and "dd.MM.yyyy" stays
    // as it is.
    static const QRegularExpression years(QStringLiteral("(?<!y)y{1,3}(?!y)"));
    return format.replace(years, QStringLiteral("yyyy"));
}

QString withoutTimeZone(QString format)
{
    // The field and its parentheses and blanks become one blank before the trim: "h:mm:ss AP t"
    // becomes "h:mm:ss AP", and "HH:mm:ss (t)" becomes "HH:mm:ss".
    static const QRegularExpression zone(QStringLiteral("\\s*\\(?t+\\)?\\s*"));
    return format.replace(zone, QStringLiteral(" ")).trimmed();
}

} // namespace

DateText::DateText(const QLocale &locale)
    : mLocale(effectiveLocale(locale)),
      mDateFormat(fourDigitYears(mLocale.dateFormat(QLocale::ShortFormat))),
      mTimeFormat(withoutTimeZone(mLocale.timeFormat(QLocale::LongFormat)))
{
}

QString DateText::shortDate(const QDate &date) const
{
    return date.isValid() ? mLocale.toString(date, mDateFormat) : QString();
}

QString DateText::longTime(const QTime &time) const
{
    return time.isValid() ? mLocale.toString(time, mTimeFormat) : QString();
}

QString DateText::dateTime(const QDateTime &moment) const
{
    if (!moment.isValid())
        return QString();
    return shortDate(moment.date()) + QLatin1Char(' ') + longTime(moment.time());
}

QDate DateText::parseDate(const QString &text) const
{
    QDate date = mLocale.toDate(text.trimmed(), mDateFormat);
    // Text typed in the locale's own short form, such as a two-digit year, still reads when the
    // widened format refuses it.
    if (!date.isValid())
        date = mLocale.toDate(text.trimmed(), QLocale::ShortFormat);
    return date;
}

QTime DateText::parseTime(const QString &text) const
{
    QTime time = mLocale.toTime(text.trimmed(), mTimeFormat);
    if (!time.isValid())
        time = mLocale.toTime(text.trimmed(), QLocale::ShortFormat);
    return time;
}

/*
 * Rewrites the program's SQL so that date/time literals between # signs become quoted ISO text
 * 'yyyy-MM-dd HH:mm:ss'. translate scans each statement once and steps over quoted text and
 * bracketed names, so a # inside them is left alone. It hands each #...# body to literalToIso.
 * literalToIso reads the body with LiteralReader as a month-first date, a time, or a date followed
 * by a time. On any mismatch it throws AppError through badLiteral. A time written alone is paired
 * with the date 1899-12-30.
 */
#include "store/jetsql.h"

#include "platform/apperror.h"

#include <QDate>
#include <QStringView>
#include <QTime>

namespace {

// Longest piece of a bad literal quoted back in a description.
constexpr int kShownLiteral = 60;

[[noreturn]] void badLiteral(const QString &literal)
{
    // A long literal is cut to 60 characters plus "...", so it cannot swamp the message.
    QString shown = literal.left(kShownLiteral);
    if (literal.size() > kShownLiteral)
        shown += QStringLiteral("...");
    throw AppError(QStringLiteral("The date/time literal #%1# does not read as a month-first date "
                                  "(M/d/yyyy), a time (h:mm:ss AM/PM or H:mm:ss) or a date and a time.")
                       .arg(shown));
}

// Reads literal text left to right; every reader returns false and leaves the position alone
// when the text does not match.
class LiteralReader
{
public:
    explicit LiteralReader(QStringView text) : mText(text) {}

    bool atEnd() const { return mPos == mText.size(); }

    bool number(int minDigits, int maxDigits, int &value)
    {
        // The scan stops after maxDigits. A digit right after that point fails the read, so
        // number(1,2) on "123" fails instead of reading 12 and leaving the 3.
        qsizetype end = mPos;
        int v = 0;
        while (end < mText.size() && end - mPos < maxDigits && isAsciiDigit(mText[end])) {
            v = v * 10 + (mText[end].unicode() - '0');
            ++end;
        }
        if (end - mPos < minDigits || (end < mText.size() && isAsciiDigit(mText[end])))
            return false;
        mPos = end;
        value = v;
        return true;
    }

    bool sign(QChar c)
    {
        if (mPos < mText.size() && mText[mPos] == c) {
            ++mPos;
            return true;
        }
        return false;
    }

    // Returns true only when at least one blank was consumed.
    bool blanks()
    {
        const qsizetype start = mPos;
        while (mPos < mText.size() && mText[mPos].isSpace())
            ++mPos;
        return mPos > start;
    }

    // "AM" or "PM" in any case; true with pm set when one is there.
    bool meridiem(bool &pm)
    {
        // The second letter is checked first, and the test needs two characters left. Anything
        // after "AM" or "PM" is caught later by the atEnd check in literalToIso.
        if (mText.size() - mPos < 2 || mText[mPos + 1].toUpper() != QLatin1Char('M'))
            return false;
        const QChar first = mText[mPos].toUpper();
        if (first != QLatin1Char('A') && first != QLatin1Char('P'))
            return false;
        pm = first == QLatin1Char('P');
        mPos += 2;
        return true;
    }

private:
    static bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

    QStringView mText;
    qsizetype mPos = 0;
};

bool readDate(LiteralReader &in, QDate &date)
{
    int month = 0, day = 0, year = 0;
    // "12/7/2026" reads as month 12, day 7 and year 2026; the year must be exactly four digits.
    if (!in.number(1, 2, month) || !in.sign(QLatin1Char('/')) || !in.number(1, 2, day)
        || !in.sign(QLatin1Char('/')) || !in.number(4, 4, year))
        return false;
    date = QDate(year, month, day);
    // Fields in range for their width but not a real date, such as 2/30/2026, give an invalid
    // QDate and fail the read.
    return date.isValid();
}

bool readTime(LiteralReader &in, QTime &time)
{
    int hour = 0, minute = 0, second = 0;
    if (!in.number(1, 2, hour) || !in.sign(QLatin1Char(':')) || !in.number(2, 2, minute))
        return false;
    // Seconds are optional, but a second colon must be followed by exactly two digits.
    if (in.sign(QLatin1Char(':')) && !in.number(2, 2, second))
        return false;
    bool pm = false;
    // AM/PM needs a blank before it: in "9:00PM" it is not read, so the atEnd check rejects the
    // literal.
    const bool twelveHour = in.blanks() && in.meridiem(pm);
    if (twelveHour) {
        if (hour < 1 || hour > 12)
            return false;
        // 12 AM becomes 0, 12 PM stays 12, and 9 PM becomes 21.
        hour = hour % 12 + (pm ? 12 : 0);
    }
    time = QTime(hour, minute, second);
    return time.isValid();
}

} // namespace

namespace JetSql {

QString literalToIso(const QString &literal)
{
    const QString text = literal.trimmed();
    LiteralReader in(text);
    QDate date(1899, 12, 30);
    QTime time(0, 0, 0);
    bool read = false;
    // A slash selects the date form; any other text must be a time alone.
    if (text.contains(QLatin1Char('/'))) {
        read = readDate(in, date);
        if (read && !in.atEnd())
            read = in.blanks() && readTime(in, time);
    } else {
        read = readTime(in, time);
    }
    // Text left over after a valid date or time still rejects the whole literal.
    if (!read || !in.atEnd())
        badLiteral(literal);
    // "12/7/2026 9:05 PM" becomes "2026-12-07 21:05:00".
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", date.year(), date.month(), date.day(),
                             time.hour(), time.minute(), time.second());
}

QString translate(const QString &statement)
{
    QString out;
    out.reserve(statement.size() + 32);
    const qsizetype n = statement.size();
    // flush appends the statement from copied up to a position, so text without literals is copied
    // unchanged in whole runs.
    qsizetype copied = 0; // start of the text not yet appended
    qsizetype i = 0;
    auto flush = [&](qsizetype upTo) {
        out.append(QStringView(statement).mid(copied, upTo - copied));
        copied = upTo;
    };
    while (i < n) {
        const QChar c = statement[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Quoted text: a doubled quote stays inside; a # in here is just text.
            qsizetype j = i + 1;
            for (;;) {
                j = statement.indexOf(c, j);
                if (j < 0)
                    throw AppError(QStringLiteral("The statement has quoted text without its closing %1.").arg(c));
                // A doubled quote is an escaped quote: in 'it''s' the scan steps over both and
                // goes on looking for the closing quote.
                if (j + 1 < n && statement[j + 1] == c) {
                    j += 2;
                    continue;
                }
                break;
            }
            i = j + 1;
        } else if (c == QLatin1Char('[')) {
            // A bracketed name ends at the first ], so anything inside it, including #, is copied
            // as it is.
            const qsizetype j = statement.indexOf(QLatin1Char(']'), i + 1);
            if (j < 0)
                throw AppError(QStringLiteral("The statement has a bracketed name without its closing ]."));
            i = j + 1;
        } else if (c == QLatin1Char('#')) {
            const qsizetype j = statement.indexOf(QLatin1Char('#'), i + 1);
            if (j < 0)
                throw AppError(QStringLiteral("The statement has a date/time literal without its closing #."));
            const QString iso = literalToIso(statement.mid(i + 1, j - i - 1));
            // The text before the # is appended, then the quoted ISO text. copied then moves past
            // the closing #, so the original literal is never copied.
            flush(i);
            out.append(QLatin1Char('\'')).append(iso).append(QLatin1Char('\''));
            copied = j + 1;
            i = j + 1;
        } else {
            ++i;
        }
    }
    // Appends whatever follows the last literal, or the whole statement when it has none.
    flush(n);
    return out;
}

} // namespace JetSql

#pragma once

#include "store/reminderstore.h"

#include <QByteArray>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QString>

#include <limits>
#include <map>
#include <memory>
#include <vector>

// Reminders as iCalendar text (RFC 5545) and back. Pure conversion: no files, no database.
class ICalendar
{
public:
    struct Written
    {
        QByteArray text;
        // Identities made for reminders that had none; the caller keeps them for the next export.
        std::map<qint64, QString> newUids;
        // Reminders whose date or time cannot be read or written; not in the text.
        int leftOut = 0;
    };
    // One VCALENDAR with a VEVENT per reminder, its start in floating local time. uids holds the
    // identities given out before; stamp is the moment of the export (DTSTAMP).
    static Written write(const std::vector<Reminder> &reminders, const std::map<qint64, QString> &uids,
                         const QDateTime &stamp);

    // The one event (or task) of a sync resource with the list's changes made in place: its
    // title, its start's date and time of day in its own zone (its end moved as much), its
    // repetition and the alarm this program made. Every other line stays byte for byte, the
    // exceptions other programs made too. Empty when the change cannot be written so.
    static QByteArray edit(const QByteArray &text, const Reminder &after,
                           const QDateTime &now = QDateTime::currentDateTime());

    struct Entry
    {
        Reminder reminder;
        QString uid;
    };
    // Why an item is not imported. TooComplex: nested too deep, or a time zone whose rules would
    // take libical long to work out. TooLarge: an item (or a whole sync resource) beyond the sizes
    // below. Repetition: a rule no reminder repetition keeps, other than those named on their own.
    enum class SkipReason {
        Repetition,
        NoStart,
        UnknownZone,
        TooComplex,
        TooLarge,
        Interval, // every 2 weeks or more
        EndsOnDate, // UNTIL
        EndsAfterCount, // COUNT
        SkipsDates, // EXDATE, EXRULE
        ExtraDates, // RDATE
        ChangedOccurrences, // RECURRENCE-ID
        LocalTimeChanges, // rings at other times on this computer's clock, e.g. in another zone's summer
        AlarmOnAnotherDay, // a monthly or yearly alarm days before that no reminder date keeps
        Unreadable, // a time, rule or alarm libical could not read
        Cancelled,
        Completed,
    };
    struct Skipped
    {
        QString name; // the title, shortened and quoted
        SkipReason reason = SkipReason::Repetition;
        // In the user's words what was in the way, e.g. "every 2 weeks"; where libical could not
        // read a value, its own message.
        QString detail;
        QString title; // whole
        QString uid;
        bool task = false;
    };
    struct Read
    {
        // False when the text holds no VCALENDAR at all.
        bool isCalendar = false;
        std::vector<Entry> entries;
        std::vector<Skipped> skipped;
    };
    // Every VEVENT and VTODO that maps exactly onto a reminder; the others are named in skipped.
    // A text larger than maxBytes is not read: its first item is named as too large. now is when
    // the reminders will ring from: a repetition must keep its local time from then on.
    static Read read(const QByteArray &text, qsizetype maxBytes = std::numeric_limits<qsizetype>::max(),
                     const QDateTime &now = QDateTime::currentDateTime());

    // A sync resource is one event with its time zones and changed occurrences.
    static constexpr qsizetype kMaxResourceBytes = 1 << 20;
    // How long one slice of a reading may keep the event loop waiting.
    static constexpr int kSliceMs = 20;

    // The same reading done a slice at a time, for the event loop: libical's work on any item is
    // bounded, so a slice ends soon after its deadline.
    class Reading
    {
    public:
        explicit Reading(const QByteArray &text, qsizetype maxBytes = std::numeric_limits<qsizetype>::max(),
                         const QDateTime &now = QDateTime::currentDateTime());
        ~Reading();
        Reading(const Reading &) = delete;
        Reading &operator=(const Reading &) = delete;
        // Reads on until done (true) or until the deadline has passed; some work is done anyway.
        bool readOn(const QDeadlineTimer &deadline);
        // Whole once readOn() said so.
        Read &result();

    private:
        class Reader;
        std::unique_ptr<Reader> mReader;
    };
};

#pragma once

#include "store/reminderstore.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <map>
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

    struct Entry
    {
        Reminder reminder;
        QString uid;
    };
    enum class SkipReason { Repetition, NoStart, UnknownZone };
    struct Skipped
    {
        QString name; // the title, shortened
        SkipReason reason;
        QString detail; // what in the file was in the way, e.g. "INTERVAL=2"
    };
    struct Read
    {
        // False when the text holds no VCALENDAR at all.
        bool isCalendar = false;
        std::vector<Entry> entries;
        std::vector<Skipped> skipped;
    };
    // Every VEVENT and VTODO that maps exactly onto a reminder; the others are named in skipped.
    static Read read(const QByteArray &text);
};

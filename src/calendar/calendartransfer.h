#pragma once

#include "calendar/icalendar.h"
#include "platform/apperror.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

class ReminderStore;

// A file that cannot be read or written, or is not iCalendar; the database is as it was.
class CalendarFileError : public AppError
{
public:
    using AppError::AppError;
};

// Import and export between a reminder store and iCalendar text or files, shared by the main
// window and the command line. Store failures throw AppError; nothing is ever half done.
class CalendarTransfer
{
public:
    struct ImportSummary
    {
        int imported = 0;
        // Items whose UID a reminder already has: importing a file again adds nothing.
        int alreadyThere = 0;
        // Items whose UID came before in the same file.
        int listedTwice = 0;
        enum class Outcome { Imported, AlreadyThere, ListedTwice };
        struct Item
        {
            QString title;
            QString uid;
            Outcome outcome;
        };
        // Every item read, with what became of it; those skipped are in skipped.
        std::vector<Item> items;
        std::vector<ICalendar::Skipped> skipped;
        // "12 reminders imported, 1 already there, 3 skipped"
        QString headline() const;
        // A line for each reason items were skipped for, with the first few names: "2 events skip
        // some dates: “Retrospective”, “Rota”"
        QStringList reasonLines() const;
        // The headline and the reason lines, one a line.
        QString text() const;
        // Every item skipped, one a line, with why.
        QString details() const;
        // Every item with its outcome, and why for those skipped: for scripts.
        QByteArray json() const;
    };
    // Adds every new reminder of the text in one transaction. source names the file in errors;
    // now is when the reminders ring from (see ICalendar::read()).
    static ImportSummary importText(ReminderStore &store, const QByteArray &text, const QString &source,
                                    const QDateTime &now = QDateTime::currentDateTime());
    static ImportSummary importFile(ReminderStore &store, const QString &file,
                                    const QDateTime &now = QDateTime::currentDateTime());
    // The import of what a reading of a file found.
    static ImportSummary importRead(ReminderStore &store, const ICalendar::Read &read, const QString &source);
    // A calendar file's bytes; larger ones are refused before they are read.
    static QByteArray readFile(const QString &file);
    // Throws CalendarFileError when the text is larger than a calendar file may be.
    static void checkSize(const QByteArray &text, const QString &source);

    struct ExportSummary
    {
        QByteArray text;
        int exported = 0;
        int leftOut = 0;
        QString summary() const;
    };
    // Gives reminders without a calendar identity one (kept in the store), then writes them all.
    static ExportSummary exportText(ReminderStore &store, const QDateTime &stamp);
    // The file is replaced whole or not at all, and only a regular one (see writeFile).
    static ExportSummary exportFile(ReminderStore &store, const QString &file, const QDateTime &stamp);
    // Writes exported text as the whole of the file: never onto a device, a pipe, a socket or a
    // folder, nor through another user's link; throws CalendarFileError with the reason.
    static void writeFile(const QString &file, const QByteArray &text);
};

#pragma once

#include "calendar/calendartransfer.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <exception>
#include <memory>

class ReminderStore;

// The import of a file, or of calendar text handed over by the command line, read a slice at a
// time on the event loop, so that the window and its alarms go on meanwhile. What it adds is
// written at the end, in one transaction, as CalendarTransfer::importText() writes it.
class CalendarImportJob : public QObject
{
    Q_OBJECT
public:
    // now: when the reminders ring from (see ICalendar::read()).
    CalendarImportJob(ReminderStore &store, const QString &file, const QDateTime &now, QObject *parent = nullptr);
    // The text itself; source names it in messages.
    CalendarImportJob(ReminderStore &store, const QByteArray &text, const QString &source, const QDateTime &now,
                      QObject *parent = nullptr);
    ~CalendarImportJob() override;

    // Reads for a slice of sliceMs: true when the import is over already. Otherwise it goes on
    // on the event loop, a slice each turn, and emits finished() when over.
    bool start(int sliceMs);
    // The summary, or the error the import ended with thrown (CalendarFileError or AppError).
    CalendarTransfer::ImportSummary summary() const;

signals:
    void finished();

private:
    bool step();

    ReminderStore &mStore;
    const QString mFile;
    QByteArray mText;
    QString mSource;
    const QDateTime mNow;
    int mSliceMs = 0;
    std::unique_ptr<ICalendar::Reading> mReading;
    CalendarTransfer::ImportSummary mSummary;
    std::exception_ptr mError;
};

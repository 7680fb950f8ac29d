/*
 * Runs a calendar import in slices on the event loop. start() sets the slice length and takes the
 * first step. Each step builds the ICalendar::Reading once, from the handed text or from the file,
 * then reads until the slice's deadline. If the reading is not done, a zero timer queues the next
 * step, and that step emits finished() when it completes. At the end, importRead writes what was
 * found; an AppError is kept for summary() to rethrow, and the reading is freed either way.
 */
#include "calendar/calendarimportjob.h"

#include "platform/apperror.h"

#include <QDir>
#include <QTimer>

#include <utility>

CalendarImportJob::CalendarImportJob(ReminderStore &store, const QString &file, const QDateTime &now, QObject *parent)
    : QObject(parent),
      mStore(store),
      mFile(file),
      mSource(QDir::toNativeSeparators(file)),
      mNow(now)
{
}

CalendarImportJob::CalendarImportJob(ReminderStore &store, const QByteArray &text, const QString &source,
                                     const QDateTime &now, QObject *parent)
    : QObject(parent),
      mStore(store),
      mText(text),
      mSource(source),
      mNow(now)
{
}

CalendarImportJob::~CalendarImportJob() = default;

bool CalendarImportJob::start(int sliceMs)
{
    mSliceMs = sliceMs;
    return step();
}

bool CalendarImportJob::step()
{
    try {
        if (!mReading) {
            if (mFile.isEmpty())
                CalendarTransfer::checkSize(mText, mSource);
            // std::exchange moves the text out, so the job keeps no second copy. The reading gets
            // no byte limit of its own, because checkSize (for text) or readFile (for a file) has
            // already refused anything larger.
            mReading = std::make_unique<ICalendar::Reading>(mFile.isEmpty() ? std::exchange(mText, {})
                                                                            : CalendarTransfer::readFile(mFile),
                                                            std::numeric_limits<qsizetype>::max(), mNow);
        }
        if (!mReading->readOn(QDeadlineTimer(mSliceMs))) {
            // Timers and input come first, then the next slice.
            QTimer::singleShot(0, this, [this] {
                // Only steps queued here report through finished(); start()'s caller learns of an
                // import finished in its first slice from the return value instead.
                if (step())
                    emit finished();
            });
            return false;
        }
        mSummary = CalendarTransfer::importRead(mStore, mReading->result(), mSource);
    } catch (const AppError &) {
        mError = std::current_exception();
    }
    // This runs on success and on error alike, so libical's state for the text is released as soon
    // as the import ends.
    mReading.reset();
    return true;
}

CalendarTransfer::ImportSummary CalendarImportJob::summary() const
{
    if (mError)
        std::rethrow_exception(mError);
    return mSummary;
}

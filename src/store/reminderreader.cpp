#include "store/reminderreader.h"

#include "platform/apperror.h"
#include "store/connection.h"
#include "store/recordset.h"
#include "store/textpool.h"

#include <limits>

namespace {

// Turns each row of the listing into a record as it is read, with the conversions a
// recordset's values would get, but without a snapshot or a QVariant for the common kinds.
class RecordReader final : public RowReceiver
{
public:
    std::vector<ReminderRecord> records;
    // The first field the listing lacks; no record is made then.
    QString missing;

    void begin(const QStringList &columns) override
    {
        const QString names[] = {QStringLiteral("ID"),        QStringLiteral("Option"),
                                 QStringLiteral("StartDate"), QStringLiteral("StartTime"),
                                 QStringLiteral("Reminder"),  QStringLiteral("Weekdays")};
        for (int i = 0; i < 6; ++i) {
            mIndex[i] = FindField(columns, names[i]);
            if (mIndex[i] < 0 && missing.isEmpty())
                missing = names[i];
        }
    }

    void row(const FieldValue *fields) override
    {
        if (!missing.isEmpty())
            return;
        const FieldValue &id = fields[mIndex[0]];
        const FieldValue &option = fields[mIndex[1]];
        const FieldValue &date = fields[mIndex[2]];
        const FieldValue &time = fields[mIndex[3]];
        const FieldValue &reminder = fields[mIndex[4]];
        const FieldValue &weekdays = fields[mIndex[5]];

        ReminderRecord r;
        r.ID = id.kind == FieldValue::Integer ? id.integer : id.toVariant().toLongLong();
        r.Option = option.kind == FieldValue::Integer && option.integer >= std::numeric_limits<int>::min()
                           && option.integer <= std::numeric_limits<int>::max()
                       ? int(option.integer)
                       : option.toVariant().toInt();
        // Only a value that reads as a date and time has parts; anything else stays invalid.
        if (date.kind == FieldValue::DateTime)
            r.StartDate = date.date;
        if (time.kind == FieldValue::DateTime)
            r.StartTime = time.time;
        r.Reminder = reminder.kind == FieldValue::Text ? reminder.text() : reminder.toVariant().toString();
        r.Weekdays = weekdays.kind == FieldValue::Text ? mWeekdays.text(weekdays.bytes)
                                                       : weekdays.toVariant().toString();
        records.push_back(std::move(r));
    }

private:
    int mIndex[6] = {};
    TextPool mWeekdays;
};

} // namespace

std::vector<ReminderRecord> ReadReminders(Connection &conn)
{
    RecordReader reader;
    conn.Read(Statements::ListingQuery(), reader);
    if (!reader.missing.isEmpty())
        throw UnknownField(reader.missing);
    return std::move(reader.records);
}

#include "store/reminderreader.h"

#include "store/connection.h"
#include "store/recordset.h"

#include <QDateTime>

namespace {

QDate datePart(const QVariant &value)
{
    return value.userType() == QMetaType::QDateTime ? value.toDateTime().date() : QDate();
}

QTime timePart(const QVariant &value)
{
    return value.userType() == QMetaType::QDateTime ? value.toDateTime().time() : QTime();
}

} // namespace

std::vector<ReminderRecord> ReadReminders(Connection &conn)
{
    RecordSet rs;
    rs.Open(Statements::ListingQuery(), conn, RecordSet::adOpenStatic, RecordSet::adLockReadOnly);
    const int id = rs.FieldIndex(QStringLiteral("ID"));
    const int option = rs.FieldIndex(QStringLiteral("Option"));
    const int startDate = rs.FieldIndex(QStringLiteral("StartDate"));
    const int startTime = rs.FieldIndex(QStringLiteral("StartTime"));
    const int reminder = rs.FieldIndex(QStringLiteral("Reminder"));
    const int weekdays = rs.FieldIndex(QStringLiteral("Weekdays"));

    std::vector<ReminderRecord> records;
    records.reserve(std::size_t(rs.RecordCount()));
    while (!rs.Eof()) {
        ReminderRecord r;
        r.ID = rs.Value(id).toLongLong();
        r.Option = rs.Value(option).toInt();
        r.StartDate = datePart(rs.Value(startDate));
        r.StartTime = timePart(rs.Value(startTime));
        r.Reminder = rs.Value(reminder).toString();
        r.Weekdays = rs.Value(weekdays).toString();
        records.push_back(std::move(r));
        rs.MoveNext();
    }
    rs.Close();
    return records;
}

/*
 * Turns the list of alarms waiting across a restart into compact JSON text and back, and finds the
 * snooze that comes back first after a moment. toText writes moments as UTC ISO text and leaves
 * out count, lead and for while they hold their defaults. fromText reads moments back in local
 * time, puts those defaults back and drops entries that have no text or no readable snooze end.
 */
#include "schedule/waitingalarms.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The "until" value of an alarm that rings at once; fromText compares against it to tell such an
// alarm from a snooze.
const QString Open = QStringLiteral("open");

QString momentText(const QDateTime &moment)
{
    // An invalid moment becomes an empty string, which momentOf reads back as an invalid moment.
    return moment.isValid() ? moment.toUTC().toString(Qt::ISODate) : QString();
}

QDateTime momentOf(const QJsonValue &value)
{
    return QDateTime::fromString(value.toString(), Qt::ISODate).toLocalTime();
}

} // namespace

QString WaitingAlarms::toText(const std::vector<WaitingAlarm> &alarms)
{
    QJsonArray list;
    for (const WaitingAlarm &alarm : alarms) {
        QJsonObject entry{{QStringLiteral("id"), alarm.id},
                          {QStringLiteral("due"), momentText(alarm.due)},
                          {QStringLiteral("text"), alarm.text},
                          {QStringLiteral("until"), alarm.snoozeEnd.isValid() ? momentText(alarm.snoozeEnd) : Open}};
        // Left out at their defaults; fromText gives 1, 0 and 0 back when the keys are missing.
        if (alarm.count > 1)
            entry.insert(QStringLiteral("count"), alarm.count);
        if (alarm.lead > 0)
            entry.insert(QStringLiteral("lead"), alarm.lead);
        if (alarm.snoozeFor > 0)
            entry.insert(QStringLiteral("for"), alarm.snoozeFor);
        list.append(entry);
    }
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

std::vector<WaitingAlarm> WaitingAlarms::fromText(const QString &text)
{
    std::vector<WaitingAlarm> alarms;
    for (const QJsonValue &value : QJsonDocument::fromJson(text.toUtf8()).array()) {
        const QJsonObject entry = value.toObject();
        WaitingAlarm alarm;
        alarm.id = entry.value(QStringLiteral("id")).toInteger();
        alarm.due = momentOf(entry.value(QStringLiteral("due")));
        alarm.text = entry.value(QStringLiteral("text")).toString();
        // Out-of-range values are clamped: "count":0 reads as 1, and a negative lead or for reads
        // as 0.
        alarm.count = qMax(1, entry.value(QStringLiteral("count")).toInt(1));
        alarm.lead = qMax(0, entry.value(QStringLiteral("lead")).toInt(0));
        alarm.snoozeFor = qMax(0, entry.value(QStringLiteral("for")).toInt(0));
        const QJsonValue until = entry.value(QStringLiteral("until"));
        // A missing or unreadable "until" leaves snoozeEnd invalid, so the test below drops the
        // entry.
        if (until.toString() != Open)
            alarm.snoozeEnd = momentOf(until);
        // A snooze needs its end; what rings at once is marked so.
        if (!alarm.text.isEmpty() && (alarm.snoozeEnd.isValid() || until.toString() == Open))
            alarms.push_back(alarm);
    }
    return alarms;
}

const WaitingAlarm *WaitingAlarms::firstSnoozeAfter(const std::vector<WaitingAlarm> &alarms, const QDateTime &moment)
{
    const WaitingAlarm *first = nullptr;
    for (const WaitingAlarm &alarm : alarms) {
        // Only ends strictly after the moment count; on equal ends the earlier entry in the list
        // is kept. The pointer points into alarms and is valid only while that vector is left
        // unchanged.
        if (alarm.snoozeEnd.isValid() && alarm.snoozeEnd > moment && (!first || alarm.snoozeEnd < first->snoozeEnd))
            first = &alarm;
    }
    return first;
}

#include "store/reminderdatabase.h"

#include "platform/databaseengine.h"
#include "store/schema.h"

QString ReminderSchema()
{
    return QString::fromUtf8(kReminderSchemaSql);
}

bool CreateReminderDatabase(const QString &file)
{
    return SqliteEngine::createNew(file, ReminderSchema());
}

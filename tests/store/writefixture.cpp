// Writes fixtures/written-by-1.0.mdb through the statements and connection of version 1.0 and
// prints the IDs in the order that version lists them.
//   vantrel-writefixture <file>
#include "fixturerows.h"

#include "platform/apperror.h"
#include "platform/databaseengine.h"
#include "store/connection.h"
#include "store/reminderdatabase.h"
#include "store/reminderreader.h"
#include "store/statements.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout), err(stderr);
    // The program takes exactly one argument, the file to write; anything else prints the usage
    // and exits with 2.
    if (app.arguments().size() != 2) {
        err << "usage: vantrel-writefixture <file>\n";
        return 2;
    }
    const QString file = app.arguments().at(1);
    try {
        // A false result is taken to mean the file is already there, so the program stops with 1
        // and writes nothing into it.
        if (!CreateReminderDatabase(file)) {
            err << file << " exists\n";
            return 1;
        }
        SqliteEngine engine;
        Connection conn(engine);
        conn.Open(ConnectionText(file));
        // The order matters: the inserts, then the update of UpdatedId, the delete of DeletedId
        // and finally the sample rows decide which IDs exist and how the listing is ordered.
        for (const Fixture::Row &r : Fixture::rows())
            conn.Execute(Statements::Insert(r.code, r.date, r.time, r.message, r.weekdays));
        const Fixture::Row u = Fixture::updated();
        conn.Execute(Statements::Update(u.code, u.date, u.time, u.message, u.weekdays,
                                        QString::number(Fixture::UpdatedId)));
        conn.Execute(Statements::Delete(QString::number(Fixture::DeletedId)));
        for (int i = 0; i < Fixture::Samples; ++i)
            conn.Execute(Statements::SampleInsert());
        QStringList order;
        // The IDs are printed space-separated, in the order ReadReminders returns them.
        for (const ReminderRecord &r : ReadReminders(conn))
            order << QString::number(r.ID);
        out << order.join(QLatin1Char(' ')) << '\n';
    } catch (const AppError &e) {
        err << e.description() << '\n';
        return 1;
    }
    return 0;
}

/*
 * Holds at most one session from the engine. Open creates it from the path that DataSourceOf reads
 * out of a connection text. Every statement passes through JetSql::translate before it reaches the
 * session. Execute, Query and Read throw AppError while no session is open.
 */
#include "store/connection.h"

#include "platform/apperror.h"
#include "store/jetsql.h"

namespace {
const QString kDataSource = QStringLiteral("Data Source=");
}

QString ConnectionText(const QString &databasePath)
{
    // DataSourceOf drops the blank after "Data Source=", so DataSourceOf(ConnectionText(p)) gives
    // p back.
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source= ") + databasePath;
}

QString DataSourceOf(const QString &connectionText)
{
    // Matched in any case. Everything after the sign becomes the path, including any ';'-separated
    // parts that follow it.
    const qsizetype at = connectionText.indexOf(kDataSource, 0, Qt::CaseInsensitive);
    if (at < 0)
        throw AppError(QStringLiteral("The connection text names no data source (\"Data Source=\" is missing)."));
    QString path = connectionText.mid(at + kDataSource.size());
    // Only one leading blank is dropped; any further blanks stay part of the path.
    if (path.startsWith(QLatin1Char(' ')))
        path.remove(0, 1);
    if (path.isEmpty())
        throw AppError(QStringLiteral("The connection text names no database file after \"Data Source=\"."));
    return path;
}

Connection::Connection(DatabaseEngine &engine) : mEngine(engine) {}

Connection::~Connection() = default;

int Connection::State() const
{
    // Non-null only between a successful Open and the next Close.
    return mSession ? 1 : 0;
}

void Connection::Open(const QString &connectionText)
{
    if (mSession)
        throw AppError(QStringLiteral("The connection is already open; close it before opening it again."));
    // A text without a data source throws in DataSourceOf before the engine is asked to open
    // anything.
    mSession = mEngine.open(DataSourceOf(connectionText));
}

void Connection::Execute(const QString &statement)
{
    DatabaseSession &s = session("execute a statement");
    s.execute(JetSql::translate(statement));
}

void Connection::Close()
{
    mSession.reset();
}

QueryResult Connection::Query(const QString &statement)
{
    DatabaseSession &s = session("run a query");
    return s.query(JetSql::translate(statement));
}

void Connection::Read(const QString &statement, RowReceiver &receiver)
{
    DatabaseSession &s = session("run a query");
    s.read(JetSql::translate(statement), receiver);
}

// Execute, Query and Read get their session here; what is spliced into the message that names the
// operation refused.
DatabaseSession &Connection::session(const char *what)
{
    if (!mSession)
        throw AppError(QStringLiteral("The connection is closed; cannot %1.").arg(QLatin1String(what)));
    return *mSession;
}

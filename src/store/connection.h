#pragma once

#include "platform/databaseengine.h"

#include <QString>

#include <memory>

// The program's one connection to the reminder database (dbConn). It takes the program's
// statement texts, translates their date literals and hands them to the engine.
class Connection
{
public:
    explicit Connection(DatabaseEngine &engine);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // 0 closed, 1 open.
    int State() const;
    // "Provider=Microsoft.Jet.OLEDB.4.0;Data Source= " + path; throws AppError when the file
    // cannot be opened or the connection is already open.
    void Open(const QString &connectionText);
    // One statement that changes data; throws AppError when it is rejected.
    void Execute(const QString &statement);
    // Closing a closed connection does nothing.
    void Close();
    // One query, all rows read at once.
    QueryResult Query(const QString &statement);
    // One query, its rows handed to the receiver one by one as they are read; used by RecordSet
    // and the readers of many rows.
    void Read(const QString &statement, RowReceiver &receiver);

private:
    DatabaseSession &session(const char *what);

    DatabaseEngine &mEngine;
    std::unique_ptr<DatabaseSession> mSession;
};

// The connection text the program opens its database with.
QString ConnectionText(const QString &databasePath);
// The file named after "Data Source=" (the one blank after the sign dropped); throws AppError
// when the text names none.
QString DataSourceOf(const QString &connectionText);

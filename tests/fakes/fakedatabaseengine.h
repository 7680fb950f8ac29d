#pragma once

#include "platform/apperror.h"
#include "platform/databaseengine.h"

#include <QStringList>

#include <memory>
#include <optional>

// A real SQLite engine whose calls can be made to fail, so tests of the windows and the
// scheduler can see how they carry on after the database refuses something. Sessions it opened
// keep following the fake's current settings; statements reach it already translated.
class FakeDatabaseEngine final : public DatabaseEngine
{
public:
    explicit FakeDatabaseEngine(int busyTimeoutMs = 2000)
        : mReal(busyTimeoutMs), mState(std::make_shared<State>()) {}

    std::unique_ptr<DatabaseSession> open(const QString &file) override
    {
        ++mState->opens;
        mState->openedFiles.append(file);
        if (mState->openFailure)
            throw AppError(*mState->openFailure);
        return std::make_unique<Session>(mReal.open(file), mState);
    }

    // Every open fails with this description until cleared.
    void failOpen(const QString &reason) { mState->openFailure = reason; }
    // Every execute fails with this description until cleared; nothing reaches the file.
    void failExecute(const QString &reason) { mState->executeFailure = reason; }
    // Every query fails with this description until cleared.
    void failQuery(const QString &reason) { mState->queryFailure = reason; }
    void clearFailures()
    {
        mState->openFailure.reset();
        mState->executeFailure.reset();
        mState->queryFailure.reset();
    }

    // Calls made, failed ones included.
    int opens() const { return mState->opens; }
    int executes() const { return mState->executes; }
    int queries() const { return mState->queries; }
    QStringList openedFiles() const { return mState->openedFiles; }
    // The engine's own form of each execute, in order.
    QStringList executed() const { return mState->executed; }
    QStringList queried() const { return mState->queried; }
    // Sessions now open.
    int openSessions() const { return mState->openSessions; }

private:
    struct State
    {
        std::optional<QString> openFailure, executeFailure, queryFailure;
        int opens = 0, executes = 0, queries = 0, openSessions = 0;
        QStringList openedFiles, executed, queried;
    };

    class Session final : public DatabaseSession
    {
    public:
        Session(std::unique_ptr<DatabaseSession> real, std::shared_ptr<State> state)
            : mReal(std::move(real)), mState(std::move(state))
        {
            ++mState->openSessions;
        }
        ~Session() override { --mState->openSessions; }

        void execute(const QString &sql) override
        {
            ++mState->executes;
            mState->executed.append(sql);
            if (mState->executeFailure)
                throw AppError(*mState->executeFailure);
            mReal->execute(sql);
        }
        QueryResult query(const QString &sql) override
        {
            ++mState->queries;
            mState->queried.append(sql);
            if (mState->queryFailure)
                throw AppError(*mState->queryFailure);
            return mReal->query(sql);
        }

    private:
        std::unique_ptr<DatabaseSession> mReal;
        std::shared_ptr<State> mState;
    };

    SqliteEngine mReal;
    std::shared_ptr<State> mState;
};

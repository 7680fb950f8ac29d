#pragma once

#include "platform/shell.h"

// Never starts anything; remembers what it was asked to start.
class FakeShell final : public Shell
{
public:
    bool run(const QString &program, const QStringList &arguments) override
    {
        runs.append(QStringList{program} + arguments);
        return true;
    }
    QList<QStringList> runs;
};

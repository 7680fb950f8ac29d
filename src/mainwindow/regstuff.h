#pragma once

#include "platform/runkey.h"

#include <QString>

#include <cstdint>

// The program's Run entry: named after its executable, pointing at it.
class RegStuff
{
public:
    static const QString RunSubKey;

    // programFile: the running executable's full path.
    RegStuff(RunKey &runKey, QString programFile);

    // The executable's file name, the name its Run entry goes by.
    QString executableName() const;

    RunKeyResult SetRunEntry(const QString &name);
    RunKeyResult DeleteRunEntry(const QString &name);

    RunKeyResult SetRegValue(std::uint32_t root, const QString &subKey, const QString &valueName,
                             const QString &data);
    RunKeyResult DeleteRegValue(std::uint32_t root, const QString &subKey, const QString &valueName);

private:
    RunKey &mRunKey;
    QString mProgramFile;
};

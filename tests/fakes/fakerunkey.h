/*
 * Stands in for the registry Run value calls: each call logs itself to calls, then, unless failure
 * is set, adds or removes the named entry in values. Results carry a location built from the value
 * name.
 */
#pragma once

#include "platform/runkey.h"

#include <QMap>
#include <QStringList>

// Run values in memory, keyed by name; a test can make the next calls fail.
class FakeRunKey final : public RunKey
{
public:
    RunKeyResult SetRegValue(std::uint32_t root, const QString &subKey, const QString &valueName,
                             const QString &data) override
    {
        // The root is written in base 16; for example root 255 with subkey S, name N and data D
        // logs as "set ff S N = D".
        calls << QStringLiteral("set %1 %2 %3 = %4").arg(root, 0, 16).arg(subKey, valueName, data);
        if (!failure.isEmpty())
            return RunKeyResult::failure(location(valueName), failure);
        values.insert(valueName, data);
        return RunKeyResult::success(location(valueName));
    }
    RunKeyResult DeleteRegValue(std::uint32_t root, const QString &subKey,
                                const QString &valueName) override
    {
        calls << QStringLiteral("delete %1 %2 %3").arg(root, 0, 16).arg(subKey, valueName);
        // A failing call still logs but leaves values untouched.
        if (!failure.isEmpty())
            return RunKeyResult::failure(location(valueName), failure);
        values.remove(valueName);
        return RunKeyResult::success(location(valueName));
    }

    static QString location(const QString &valueName)
    {
        return QStringLiteral("/autostart/") + valueName + QStringLiteral(".desktop");
    }

    QMap<QString, QString> values;
    QStringList calls;
    QString failure;   // when set, every call fails with this reason
};

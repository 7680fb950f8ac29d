#pragma once

#include "platform/settingsstore.h"

#include <QMap>

// Settings in memory; counts writes so tests can tell "untouched" from "rewritten".
class FakeSettingsStore final : public SettingsStore
{
public:
    QString read(const QString &key, const QString &defaultValue) const override
    {
        return values.value(key, defaultValue);
    }
    void write(const QString &key, const QString &value) override
    {
        values.insert(key, value);
        ++writes;
        writtenKeys.append(key);
    }

    QMap<QString, QString> values;
    int writes = 0;
    QStringList writtenKeys;
};

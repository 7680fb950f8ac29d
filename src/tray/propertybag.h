#pragma once

#include <QMap>
#include <QString>
#include <QVariant>

// The host's store of a control's persisted properties, by name.
class PropertyBag
{
public:
    // The stored value, or the default when the name was never written.
    QVariant ReadProperty(const QString &name, const QVariant &defaultValue = QVariant()) const
    {
        return mValues.value(name, defaultValue);
    }
    void WriteProperty(const QString &name, const QVariant &value) { mValues.insert(name, value); }
    bool contains(const QString &name) const { return mValues.contains(name); }
    QStringList names() const { return mValues.keys(); }

private:
    QMap<QString, QVariant> mValues;
};

#include "platform/settingsstore.h"

#include <QSettings>

namespace {
const QString Section = QStringLiteral("Vantrel/");
}

QtSettingsStore::QtSettingsStore()
    : mSettings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Kestrum"),
                                            QStringLiteral("Kestrum")))
{
}

QtSettingsStore::QtSettingsStore(const QString &iniFile)
    : mSettings(std::make_unique<QSettings>(iniFile, QSettings::IniFormat))
{
}

QtSettingsStore::~QtSettingsStore() = default;

QString QtSettingsStore::read(const QString &key, const QString &defaultValue) const
{
    const QVariant value = mSettings->value(Section + key);
    // A value that is not text (a list from a hand-edited file) is unusable: the default applies.
    if (!value.isValid() || value.typeId() != QMetaType::QString)
        return defaultValue;
    return value.toString();
}

void QtSettingsStore::write(const QString &key, const QString &value)
{
    mSettings->setValue(Section + key, value);
    // Each preference is stored at the moment of the user's action.
    mSettings->sync();
}

QString QtSettingsStore::fileName() const
{
    return mSettings->fileName();
}

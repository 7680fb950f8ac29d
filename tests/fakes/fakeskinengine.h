#pragma once

#include "platform/skinengine.h"

#include <QStringList>

// Records the skin engine's calls in order.
class FakeSkinEngine final : public SkinEngine
{
public:
    void loadSkin(const QString &path, const QString &ini) override
    {
        calls << QStringLiteral("load %1 [%2]").arg(path, ini);
    }
    int options() const override { return mOptions; }
    void setOptions(int options) override
    {
        mOptions = options;
        calls << QStringLiteral("options %1").arg(options);
    }
    void setApplyOptions(bool frame, bool colors) override
    {
        calls << QStringLiteral("apply-options %1 %2").arg(frame).arg(colors);
    }
    void applyWindow(QWidget &) override { calls << QStringLiteral("apply"); }

    QStringList calls;
    int mOptions = 0;
};

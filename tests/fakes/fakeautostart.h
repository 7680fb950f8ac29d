/*
 * Stands in for the autostart entry in tests: enable and disable log their names in calls and set
 * the enabled flag, which isEnabled reports. A set answer makes each call return it without
 * touching the flag.
 */
#pragma once

#include "platform/autostart.h"

#include <QStringList>

#include <optional>

// The entry as a flag in memory; a test can make every call answer with one result instead.
class FakeAutostart final : public Autostart
{
public:
    static inline const QString Location = QStringLiteral("/autostart/vantrel.desktop");

    AutostartResult enable() override
    {
        calls << QStringLiteral("enable");
        if (answer)
            return *answer;
        enabled = true;
        return AutostartResult::done(Location);
    }
    AutostartResult disable() override
    {
        calls << QStringLiteral("disable");
        if (answer)
            return *answer;
        enabled = false;
        return AutostartResult::done(Location);
    }
    AutostartState isEnabled() const override
    {
        // A scripted answer also reports the entry as off, whatever enabled holds.
        if (answer)
            return {*answer, false};
        return {AutostartResult::done(Location), enabled};
    }

    bool enabled = false;
    QStringList calls;
    std::optional<AutostartResult> answer;
};

#pragma once

#include <QString>
#include <QStringList>

// Starts a command without waiting for it.
class Shell
{
public:
    virtual ~Shell() = default;
    virtual bool run(const QString &program, const QStringList &arguments) = 0;
};

class QtShell final : public Shell
{
public:
    bool run(const QString &program, const QStringList &arguments) override;
};

#pragma once

#include <QString>

// What a change to, or a look at, the start-at-login entry came to: where the entry lives
// and, when it failed, why.
struct AutostartResult
{
    enum class Status {
        Done,
        ProgramUnknown, // the running program's own file is not known: no entry can be named
        Failed,
    };

    Status status = Status::Failed;
    QString location; // the entry's file, or its folder when no file could be named
    QString reason; // empty when done

    bool ok() const { return status == Status::Done; }

    static AutostartResult done(const QString &location) { return {Status::Done, location, QString()}; }
    static AutostartResult failed(const QString &location, const QString &reason)
    {
        return {Status::Failed, location, reason};
    }
    static AutostartResult programUnknown()
    {
        return {Status::ProgramUnknown, QString(), QStringLiteral("the program's own file is not known")};
    }
};

// Whether the entry is there; `enabled` holds only when the look itself succeeded.
struct AutostartState
{
    AutostartResult result;
    bool enabled = false;
};

// Starting this program when the user logs in.
class Autostart
{
public:
    virtual ~Autostart() = default;
    // Writes the entry that starts this executable, replacing any earlier one.
    virtual AutostartResult enable() = 0;
    // Removes the entry; one that is not there counts as removed.
    virtual AutostartResult disable() = 0;
    virtual AutostartState isEnabled() const = 0;
};

// The entry as a desktop entry in the user's XDG autostart folder, named after the executable
// ("vantrel.desktop") and starting it by its full path.
class XdgAutostart final : public Autostart
{
public:
    // programFile: the running executable's full path. The folder is $XDG_CONFIG_HOME/autostart,
    // or ~/.config/autostart without it.
    explicit XdgAutostart(const QString &programFile);
    XdgAutostart(const QString &programFile, const QString &autostartFolder);

    AutostartResult enable() override;
    AutostartResult disable() override;
    AutostartState isEnabled() const override;

    QString folder() const { return mFolder; }

private:
    // The failure that keeps any entry from being named, or a success holding its path.
    AutostartResult entryPath() const;

    QString mProgram;
    QString mName;
    QString mFolder;
};

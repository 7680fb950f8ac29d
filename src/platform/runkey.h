#pragma once

#include <QString>

#include <cstdint>

// Root keys by their registry values.
namespace RegRoot {
constexpr std::uint32_t HKEY_CURRENT_USER = 0x80000001u;
constexpr std::uint32_t HKEY_LOCAL_MACHINE = 0x80000002u;
}

// What a write or delete of a Run value came to: where it went and, when it failed, why.
struct RunKeyResult
{
    bool ok = false;
    QString location;   // the file (or key) the value lives in
    QString reason;     // empty on success

    static RunKeyResult success(const QString &location) { return {true, location, QString()}; }
    static RunKeyResult failure(const QString &location, const QString &reason)
    {
        return {false, location, reason};
    }
};

// The registry values that start programs at login.
class RunKey
{
public:
    virtual ~RunKey() = default;
    // Creates or overwrites the string value.
    virtual RunKeyResult SetRegValue(std::uint32_t root, const QString &subKey,
                                     const QString &valueName, const QString &data) = 0;
    // A value that is not there counts as deleted.
    virtual RunKeyResult DeleteRegValue(std::uint32_t root, const QString &subKey,
                                        const QString &valueName) = 0;
};

// The Run key as the user's XDG autostart folder: each value is a desktop entry
// "<value name>.desktop" whose Exec runs the value's data, the program's path. The entry
// belongs to the user whichever root is named, since starting at login is the user's own.
class XdgAutostart final : public RunKey
{
public:
    // $XDG_CONFIG_HOME/autostart, or ~/.config/autostart without it.
    XdgAutostart();
    explicit XdgAutostart(const QString &autostartFolder);

    RunKeyResult SetRegValue(std::uint32_t root, const QString &subKey, const QString &valueName,
                             const QString &data) override;
    RunKeyResult DeleteRegValue(std::uint32_t root, const QString &subKey,
                                const QString &valueName) override;

    QString folder() const { return mFolder; }
    // Where the entry for a value name lives.
    QString entryPath(const QString &valueName) const;

    // The desktop entry that starts the program at the path, or an empty text when the path
    // cannot be written into one safely (not absolute, or holding control characters).
    static QString desktopEntry(const QString &programPath);
    // One argument of an Exec line: always quoted, with the quoting and the string escapes
    // of desktop entries, and '%' doubled so it is never read as a field code.
    static QString quoteExecArgument(const QString &argument);

private:
    static bool isRunKey(std::uint32_t root, const QString &subKey);
    static bool isValueName(const QString &valueName);

    QString mFolder;
};

#pragma once

class QCommandLineParser;
class SecretStore;
class SettingsStore;
class FileSystem;

// --sync, --sync-account URL [--user NAME] and --sync-account off: sync without a window.
class SyncCommand
{
public:
    static bool isAsked(const QCommandLineParser &parser);
    // Returns the exit code; one line on standard error says why when it is not 0.
    static int run(const QCommandLineParser &parser, SettingsStore &settings, SecretStore &secrets,
                   const FileSystem &files);
};

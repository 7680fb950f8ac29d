/*
 * Bundles references to each OS service the windows use, so one struct is handed around.
 * References need only the forward declarations above, and whoever builds it must keep each
 * service alive while the struct is used.
 */
#pragma once

class Clock;
class DateText;
class SettingsStore;
class MessageBoxes;
class Shell;
class WindowPlacement;
class SkinEngine;
class FileSystem;
class RandomSource;
class MediaPlayer;
class FileDialog;
class TrayIcon;
class Autostart;
class WallClockAlarm;
class Notifications;
class SecretStore;
class ComputerWake;

// Every OS service the windows reach, built by main() or by a test; never global.
struct Platform
{
    Clock &clock;
    DateText &dates;
    SettingsStore &settings;
    MessageBoxes &messages;
    Shell &shell;
    WindowPlacement &placement;
    SkinEngine &skin;
    FileSystem &files;
    RandomSource &random;
    MediaPlayer &player;
    FileDialog &fileDialog;
    TrayIcon &tray;
    Autostart &autostart;
    WallClockAlarm &wake;
    Notifications &notifications;
    SecretStore &secrets;
    ComputerWake &computerWake;
};

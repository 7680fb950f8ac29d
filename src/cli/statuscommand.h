#pragma once

class FileSystem;

// --status: whether alarms will ring, one line per item, as the running copy sees it (or, with
// none running, as far as the command line can tell). The exit status is 0 only when all hold.
class StatusCommand
{
public:
    static int run(const FileSystem &files);
};

#pragma once

#include <QByteArray>
#include <QString>

// A document the user asked to have written (an export): the bytes go to a new file beside the
// one named, renamed over it at the end, so it is replaced whole or not at all.
namespace DocumentFile {

enum class Outcome {
    Written,
    // A device, a named pipe, a socket or a folder: never replaced by a plain file.
    NotRegularFile,
    // A symbolic link another user owns, as one left in a shared folder like /tmp.
    OthersLink,
    Failed,
};

struct Result
{
    Outcome outcome = Outcome::Failed;
    // Why it failed, in the system's words.
    QString error;
};

// Only a regular file is replaced, and it keeps its mode; a new one gets the umask's. A link of
// the user's own is followed, and the file it leads to is written in that file's folder.
Result write(const QString &path, const QByteArray &bytes);

} // namespace DocumentFile

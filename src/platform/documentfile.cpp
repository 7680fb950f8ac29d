#include "platform/documentfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace DocumentFile {

namespace {

// As many links as the kernel follows in one path.
constexpr int kMaxLinks = 40;

// What the path itself is, links not followed: Written stands for a regular file or none.
Result kindOf(const QString &path, struct stat &st)
{
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        if (errno == ENOENT)
            return {Outcome::Written, {}};
        return {Outcome::Failed, QString::fromLocal8Bit(std::strerror(errno))};
    }
    if (S_ISREG(st.st_mode))
        return {Outcome::Written, {}};
    // Its owner decides where a link leads: another user's would write where they chose.
    if (S_ISLNK(st.st_mode) && st.st_uid != ::geteuid())
        return {Outcome::OthersLink, {}};
    return {S_ISLNK(st.st_mode) ? Outcome::Written : Outcome::NotRegularFile, {}};
}

// Follows the user's own links from path to what it finally names, which may not exist yet.
Result resolve(QString &path)
{
    for (int links = 0;; ++links) {
        struct stat st = {};
        const Result kind = kindOf(path, st);
        if (kind.outcome != Outcome::Written || !S_ISLNK(st.st_mode))
            return kind;
        if (links == kMaxLinks)
            return {Outcome::Failed, QString::fromLocal8Bit(std::strerror(ELOOP))};
        path = QFileInfo(path).symLinkTarget();
    }
}

} // namespace

Result write(const QString &path, const QByteArray &bytes)
{
    QString target = path;
    if (const Result checked = resolve(target); checked.outcome != Outcome::Written)
        return checked;
    // The file itself, no link: QSaveFile would follow one without asking whose it is.
    QSaveFile out(target);
    // Unbuffered: a write that fails at the commit's flush (a file size limit) would go unseen,
    // and the file be cut short.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return {Outcome::Failed, out.errorString()};
    // A short write is taken up again, so that the failure that ended it is the one reported.
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 written = out.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            return {Outcome::Failed, out.errorString()};
        done += written;
    }
    // What was checked may have been swapped meanwhile; the rename at commit follows no link.
    struct stat st = {};
    Result now = kindOf(target, st);
    if (now.outcome == Outcome::Written && S_ISLNK(st.st_mode))
        now.outcome = Outcome::NotRegularFile;
    if (now.outcome != Outcome::Written) {
        out.cancelWriting();
        return now;
    }
    if (!out.commit())
        return {Outcome::Failed, out.errorString()};
    return {Outcome::Written, {}};
}

} // namespace DocumentFile

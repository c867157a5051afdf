/*
 * Copies from one worktree to another the untracked files that both the source's .worktreeinclude
 * and git's standard ignore rules match. Each path goes through a check of its parts, the making
 * of its parent folders and a look for an item already there, and is then copied as a link or as a
 * regular file. An item that exists in the destination is left as it is. A failing system call
 * ends the run with a PlainError, and what was copied before it stays.
 */
#include "kit/git/worktree_includes.h"

#include "kit/process/byte_text.h"

#include "kit/error.h"
#include "kit/git/git.h"

#include <QByteArrayList>
#include <QFile>
#include <QSet>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvask {

namespace {

// Each path ends in a zero byte, so "a\0b\0" splits into "a", "b" and an empty item, which is
// dropped; empty output gives an empty list.
QByteArrayList nulSeparated(const QByteArray& output) {
    QByteArrayList paths = output.split('\0');
    paths.removeAll(QByteArray());
    return paths;
}

// The error number comes as an argument because a call made in between, such as close(), may
// change errno.
[[noreturn]] void fail(const char* what, const QByteArray& path, int error) {
    throw PlainError(QString::fromUtf8(what) + QFile::decodeName(path) + QStringLiteral(": ") +
                     QString::fromLocal8Bit(std::strerror(error)));
}

// A relative path of plain names, none of them "." or "..".
bool staysInside(const QByteArray& path) {
    // An empty part is refused as well, so "a//b", "a/" and an empty path all fail, while "a/..b"
    // passes.
    if (path.startsWith('/')) return false;
    for (const QByteArray& part : path.split('/'))
        if (part.isEmpty() || part == "." || part == "..") return false;
    return true;
}

// Makes the parent folders of the path inside the root; false when one of them is a link or not a
// folder, so that nothing is written through it.
bool makeParents(const QByteArray& root, const QByteArray& path) {
    QByteArray folder = root;
    const QByteArrayList parts = path.split('/');
    // Stops before the last part, which is the item itself: for "a/b/c" it sees to "a" and then
    // "a/b".
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        folder += '/' + parts.at(i);
        struct stat status {};
        // lstat does not follow a final link, so a link to a folder is not taken for a folder
        // here.
        if (::lstat(folder.constData(), &status) == 0) {
            if (!S_ISDIR(status.st_mode)) return false;
            continue;
        }
        if (errno != ENOENT) fail("Could not read ", folder, errno);
        // Another process may make the folder after the look above, so EEXIST is no failure.
        if (::mkdir(folder.constData(), 0777) != 0 && errno != EEXIST)
            fail("Could not create ", folder, errno);
    }
    return true;
}

void copyLink(const QByteArray& from, const QByteArray& to) {
    QByteArray target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(from.constData(), target.data(), target.size());
    if (length < 0) fail("Could not read ", from, errno);
    // readlink() writes no closing zero byte; the length it returns is what ends the target. The
    // target is copied as text, so a relative link is resolved from its new place.
    target.truncate(length);
    if (::symlink(target.constData(), to.constData()) != 0 && errno != EEXIST)
        fail("Could not copy ", from, errno);
}

void copyFile(const QByteArray& from, const QByteArray& to, mode_t mode) {
    // O_NOFOLLOW makes the open fail if the item has become a link since copy() looked at it.
    const int input = ::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (input < 0) fail("Could not read ", from, errno);
    // O_EXCL: a file that appeared meanwhile is never written over, nor a link followed.
    const int output =
        ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 0777);
    if (output < 0) {
        const int error = errno;
        ::close(input);
        // Treated like an item that copy() finds already there: it is kept, and the copy goes on
        // with the next path.
        if (error == EEXIST) return;
        fail("Could not copy ", from, error);
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(input, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(input);
            ::close(output);
            fail("Could not read ", from, error);
        }
        // write() may take fewer bytes than asked: if it takes 40960 of 65536, the next call
        // starts at buffer + 40960 with 24576 left.
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(output, buffer + done, size_t(got - done));
            if (put < 0) {
                if (errno == EINTR) continue;
                const int error = errno;
                ::close(input);
                ::close(output);
                fail("Could not copy ", from, error);
            }
            done += put;
        }
    }
    ::close(input);
    // Some file systems report a failed write only on closing, so the result counts for the
    // output.
    if (::close(output) != 0) fail("Could not copy ", from, errno);
}

} // namespace

void WorktreeIncludes::copy(const QString& source, const QString& destination) {
    const QString includeFile = source + QStringLiteral("/.worktreeinclude");
    const QByteArray includePath = ByteText::encode(includeFile);
    struct stat includeStatus {};
    // Without an include file there is nothing to copy, and git is not run.
    if (::lstat(includePath.constData(), &includeStatus) != 0) return;
    const Git git(source);
    // With only this file as the source of patterns, "ignored" here means matched by
    // .worktreeinclude, whether or not git's own rules ignore the path.
    const QByteArrayList included = nulSeparated(
        git.runData({QStringLiteral("ls-files"), QStringLiteral("--others"), QStringLiteral("--ignored"),
                     QStringLiteral("--exclude-from=") + includeFile, QStringLiteral("-z")}));
    const QByteArrayList ignoredList = nulSeparated(
        git.runData({QStringLiteral("ls-files"), QStringLiteral("--others"), QStringLiteral("--ignored"),
                     QStringLiteral("--exclude-standard"), QStringLiteral("-z")}));
    const QSet<QByteArray> ignored(ignoredList.cbegin(), ignoredList.cend());
    const QByteArray from = ByteText::encode(source);
    const QByteArray to = ByteText::encode(destination);
    for (const QByteArray& path : included) {
        // A path must be in both lists: an untracked file that .worktreeinclude names but the
        // standard rules do not ignore is left out.
        if (!ignored.contains(path) || !staysInside(path)) continue;
        if (!makeParents(to, path)) continue;
        const QByteArray sourceItem = from + '/' + path;
        const QByteArray destinationItem = to + '/' + path;
        struct stat existing {};
        // lstat also finds a link whose target is missing, so such a link is kept too.
        if (::lstat(destinationItem.constData(), &existing) == 0) continue;
        struct stat status {};
        if (::lstat(sourceItem.constData(), &status) != 0) fail("Could not read ", sourceItem, errno);
        // Other kinds, such as FIFOs and sockets, are passed over, though their parent folders
        // have been made by then.
        if (S_ISLNK(status.st_mode))
            copyLink(sourceItem, destinationItem);
        else if (S_ISREG(status.st_mode))
            copyFile(sourceItem, destinationItem, status.st_mode);
    }
}

} // namespace corvask

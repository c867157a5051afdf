#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace corvask {

// Files the program keeps in its own folders (review records, settings). They sit beside other
// programs' files in the user's home, so a path may hold a link, a folder or a FIFO by the time we
// write: such a path is moved aside, never written through, and nothing here blocks on it.
namespace OwnFile {

// Moves whatever is at the path to <path>.unreadable-<UTC time> (with a number when that is taken) and
// logs why. Returns the new path; throws PlainError when it cannot be moved.
QString setAside(const QString& path, const QString& reason);

// What a read of a kept file found.
struct Reading {
    std::optional<QByteArray> bytes; // the whole file; absent when nothing was there or it was set aside
    std::optional<QString> copy;     // where what could not be read was moved
};

// Reads the whole file, a link followed (settings kept with the user's dotfiles). What is there and
// cannot be read whole (no regular file, larger than the limit, unreadable) is set aside, so that no
// later save overwrites it; one that another reader already moved is not moved again. Never blocks on
// a FIFO. Throws PlainError when it must be set aside and cannot be moved.
Reading read(const QString& path, qint64 limit);

// Replaces the file at the path with the bytes, atomically: a new file in the same folder renamed over
// it, so a link at the path is replaced as itself, never followed. Whatever is there and is not a
// regular file is set aside first, and its new path is returned; a regular file the user made
// read-only is left alone and the save fails. Missing folders are made (0700); the file is readable
// by the user alone. Throws PlainError with a text that names the file, says what went wrong and what
// to do.
std::optional<QString> write(const QString& path, const QByteArray& bytes);

// Empties the file in place, or makes it (readable by the user alone): a reader that holds it open
// reads on from the start. Whatever is there and is not a regular file is set aside first. Throws
// PlainError as write() does.
void empty(const QString& path);

// What tells one version of a file from another without reading it: a file replaced or rewritten has
// a new stamp.
struct Stamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    friend bool operator==(const Stamp&, const Stamp&) = default;
};
// The stamp of what is at the path, a link not followed; absent when nothing is there.
std::optional<Stamp> stamp(const QString& path);

// The text of a failed save: the file, the cause and what to do.
QString failureText(const QString& path, const QString& cause);

} // namespace OwnFile

} // namespace corvask

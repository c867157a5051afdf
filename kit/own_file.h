#pragma once

#include <QByteArray>
#include <QString>

namespace corvask {

// Files the program keeps in its own folders (review records, settings). They sit beside other
// programs' files in the user's home, so a path may hold a link, a folder or a FIFO by the time we
// write: such a path is moved aside, never written through, and nothing here blocks on it.
namespace OwnFile {

// Moves whatever is at the path to <path>.unreadable-<UTC time> (with a number when that is taken) and
// logs why. Returns the new path; throws PlainError when it cannot be moved.
QString setAside(const QString& path, const QString& reason);

// Replaces the file at the path with the bytes, atomically: a new file in the same folder renamed over
// it, so a link at the path is replaced as itself, never followed. Whatever is there and is not a
// regular file is set aside first; a regular file the user made read-only is left alone and the save
// fails. Missing folders are made (0700); the file is readable by the user alone. Throws PlainError
// with a text that names the file, says what went wrong and what to do.
void write(const QString& path, const QByteArray& bytes);

// Empties the file in place, or makes it (readable by the user alone): a reader that holds it open
// reads on from the start. Whatever is there and is not a regular file is set aside first. Throws
// PlainError as write() does.
void empty(const QString& path);

// The text of a failed save: the file, the cause and what to do.
QString failureText(const QString& path, const QString& cause);

} // namespace OwnFile

} // namespace corvask

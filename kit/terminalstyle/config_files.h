#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace corvask {

// Reads a file's text by path; absent when it cannot. Readers take one so tests and other callers can
// supply file contents from elsewhere.
using TextReader = std::function<std::optional<QString>(const QString& path)>;

// Small helpers for the plain-text configuration files of other terminal applications. Paths are local
// file-system paths. Nothing here throws: a failure is an absent result.
namespace ConfigFiles {

struct KeyValue {
    QString key;
    QString value;
    friend bool operator==(const KeyValue&, const KeyValue&) = default;
};

// $XDG_CONFIG_HOME when set and not empty (unchanged), else ~/.config.
QString configHome();

// The file a path written in a configuration file names: "~" and "~/…" from the home folder, "/…" as it
// stands, anything else relative to `folder`. Symbolic links are left alone.
QString resolvePath(const QString& text, const QString& folder);

// Splits one line at the first `separator`, or at the first white space when there is none. Absent for a
// blank line, a "#" comment line and a line without the separator. Key and value are trimmed of spaces and
// tabs, and one pair of matching quotes around the value is removed.
std::optional<KeyValue> keyValue(const QString& line, std::optional<QChar> separator = std::nullopt);

// The largest file that is read: far beyond any configuration or colour scheme.
constexpr qint64 sizeLimit = qint64(64) << 20;

// The whole file as UTF-8; absent when it is missing, not a regular file (opened without blocking, so a
// FIFO cannot hang the read), larger than sizeLimit, unreadable or not valid UTF-8.
std::optional<QString> read(const QString& path);

// A reader that asks `reader` once per path and remembers the answer, for one load that may reach a file
// along several paths.
TextReader cached(TextReader reader);

// The lines of a text, split at every line break (LF, CR, CRLF, VT, FF, NEL, LS, PS), empty lines dropped.
QStringList lines(const QString& text);

// "." and ".." removed, symbolic links left alone: the form in which readers compare files.
QString standardized(const QString& path);

// The file a standardized path reaches, symbolic links resolved, when it exists; else the path itself. Links
// back to a folder give one file endless paths, so readers count a file as read by this.
QString identity(const QString& standardizedPath);

// The folder holding a file.
QString folderOf(const QString& path);

} // namespace ConfigFiles

} // namespace corvask

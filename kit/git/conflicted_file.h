#pragma once

#include <QHashFunctions>
#include <QString>
#include <optional>

namespace corvask {

// One unmerged path and which side did what to it.
struct ConflictedFile {
    enum class Kind : quint8 {
        bothModified,
        bothAdded,
        bothDeleted,
        deletedByUs,
        deletedByThem,
        addedByUs,
        addedByThem
    };

    QString path; // as git prints it, relative to the worktree root
    Kind kind = Kind::bothModified;

    // From the two-letter unmerged code of git's porcelain status ("UU", "AA", "DD", "DU", "UD",
    // "AU", "UA"); absent for any other code.
    static std::optional<ConflictedFile> fromCode(const QString& path, QStringView code);

    static bool oursExists(Kind kind);
    static bool theirsExists(Kind kind);
    // The case's name, such as "deletedByUs".
    static QString kindName(Kind kind);
    static std::optional<Kind> kindFromName(QStringView name);

    bool oursExists() const { return oursExists(kind); }
    bool theirsExists() const { return theirsExists(kind); }
    // Only then has the file conflict markers to resolve line by line.
    bool bothExist() const { return kind == Kind::bothModified || kind == Kind::bothAdded; }

    friend bool operator==(const ConflictedFile&, const ConflictedFile&) = default;
};

size_t qHash(const ConflictedFile& file, size_t seed = 0);

} // namespace corvask

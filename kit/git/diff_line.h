#pragma once

#include <QHashFunctions>
#include <QString>
#include <optional>

namespace corvask {

// One line of a hunk.
struct DiffLine {
    enum class Kind : quint8 { context, added, removed };

    // The text comes first and the small fields last, so a line takes 48 bytes, not 56.
    QString text = {};                           // without its marker; a final carriage return stays
    std::optional<int> oldNumber = std::nullopt; // 1-based; absent for added lines
    std::optional<int> newNumber = std::nullopt; // 1-based; absent for removed lines
    Kind kind = Kind::context;
    bool noNewlineAtEnd = false; // git printed "\ No newline at end of file" after it

    // " ", "+" or "-".
    static QChar marker(Kind kind);
    // What a patch writes after a line that has no line feed.
    static QString noNewlineMarker();

    friend bool operator==(const DiffLine&, const DiffLine&) = default;
};

size_t qHash(const DiffLine& line, size_t seed = 0);

} // namespace corvask

// Lists of lines grow by moving memory, not line by line.
Q_DECLARE_TYPEINFO(corvask::DiffLine, Q_RELOCATABLE_TYPE);

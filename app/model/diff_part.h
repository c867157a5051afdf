#pragma once

#include <QString>
#include <optional>

namespace corvask {

// The parts of one file's diff.
enum class DiffPart : quint8 {
    staged,   // the staged diff
    unstaged, // the unstaged diff
    review,   // the diff measured by the round view
};

namespace DiffParts {
// "staged", "unstaged", "review".
QString rawValue(DiffPart part);
// Absent for any other text.
std::optional<DiffPart> fromRawValue(QStringView raw);
} // namespace DiffParts

} // namespace corvask

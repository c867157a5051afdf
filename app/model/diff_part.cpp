/*
 * Turns diff parts into text and back, the reading direction comparing against what the writing
 * one produces.
 */
#include "app/model/diff_part.h"

namespace corvask::DiffParts {

QString rawValue(DiffPart part) {
    switch (part) {
    case DiffPart::staged:
        return QStringLiteral("staged");
    case DiffPart::unstaged:
        return QStringLiteral("unstaged");
    case DiffPart::review:
        return QStringLiteral("review");
    }
    return {};
}

std::optional<DiffPart> fromRawValue(QStringView raw) {
    // A part missing from this list would still be written but read back as absent.
    for (const DiffPart part : {DiffPart::staged, DiffPart::unstaged, DiffPart::review})
        if (raw == rawValue(part)) return part;
    return std::nullopt;
}

} // namespace corvask::DiffParts

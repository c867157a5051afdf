#include "kit/git/diff_scope.h"

namespace corvask::DiffScopes {

QString rawValue(DiffScope scope) {
    switch (scope) {
    case DiffScope::uncommitted:
        return QStringLiteral("uncommitted");
    case DiffScope::staged:
        return QStringLiteral("staged");
    case DiffScope::branch:
        return QStringLiteral("branch");
    }
    return {};
}

std::optional<DiffScope> fromRawValue(const QString& raw) {
    for (const DiffScope scope : all)
        if (rawValue(scope) == raw) return scope;
    return std::nullopt;
}

} // namespace corvask::DiffScopes

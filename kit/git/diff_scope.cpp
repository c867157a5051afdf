/*
 * Converts a diff scope to its text and back through one shared table, so both directions use the
 * same names and a new scope needs a row here.
 */
#include "kit/git/diff_scope.h"

#include "kit/enum_names.h"

namespace corvask::DiffScopes {

namespace {
constexpr EnumName<DiffScope> scopeNames[] = {
    {DiffScope::uncommitted, u"uncommitted"},
    {DiffScope::staged, u"staged"},
    {DiffScope::branch, u"branch"},
};
} // namespace

QString rawValue(DiffScope scope) {
    return EnumNames::name(scopeNames, scope);
}

std::optional<DiffScope> fromRawValue(const QString& raw) {
    return EnumNames::value(scopeNames, raw);
}

} // namespace corvask::DiffScopes

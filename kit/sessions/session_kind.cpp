/*
 * Maps session kinds to two separate texts: the raw value, which saved records hold and the same
 * table reads back, and the title.
 */
#include "kit/sessions/session_kind.h"

#include "kit/enum_names.h"

namespace corvask::SessionKinds {

namespace {
constexpr EnumName<SessionKind> kindNames[] = {
    {SessionKind::claude, u"claude"},
    {SessionKind::codex, u"codex"},
    {SessionKind::shell, u"shell"},
};

// fromRawValue does not read this table, so rewording a title leaves saved records readable;
// rewording a name above does not.
constexpr EnumName<SessionKind> kindTitles[] = {
    {SessionKind::claude, u"Claude Code"},
    {SessionKind::codex, u"Codex"},
    {SessionKind::shell, u"Shell"},
};
} // namespace

QString rawValue(SessionKind kind) {
    return EnumNames::name(kindNames, kind);
}

std::optional<SessionKind> fromRawValue(QStringView raw) {
    return EnumNames::value(kindNames, raw);
}

QString title(SessionKind kind) {
    return EnumNames::name(kindTitles, kind);
}

} // namespace corvask::SessionKinds

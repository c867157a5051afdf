/*
 * Maps git's two-letter unmerged codes to conflict kinds, and the kinds to their names and to the
 * sides that still have the file. Two constant tables hold all of it. The code and name lookups
 * search their table, while the questions about the sides index theirs directly by kind.
 */
#include "kit/git/conflicted_file.h"

#include "kit/enum_names.h"

namespace corvask {

namespace {
using Kind = ConflictedFile::Kind;

// `ours` and `theirs` say whether that side has a version of the file: with "DU" we deleted it, so
// only theirs is true.
struct KindFacts {
    Kind kind;
    const char16_t* code;
    bool ours;
    bool theirs;
};

// The rows must stand in the order of the enum, because facts() uses the kind as the index:
// deletedByUs is 3 and so finds the fourth row, "DU". A new case needs its row at the same
// position.
constexpr KindFacts kinds[] = {
    {Kind::bothModified, u"UU", true, true},   {Kind::bothAdded, u"AA", true, true},
    {Kind::bothDeleted, u"DD", false, false},  {Kind::deletedByUs, u"DU", false, true},
    {Kind::deletedByThem, u"UD", true, false}, {Kind::addedByUs, u"AU", true, false},
    {Kind::addedByThem, u"UA", false, true},
};

// Searched by value or by name, so the order here does not matter, but a case without a row would
// get an empty name.
constexpr EnumName<Kind> kindNames[] = {
    {Kind::bothModified, u"bothModified"},   {Kind::bothAdded, u"bothAdded"},
    {Kind::bothDeleted, u"bothDeleted"},     {Kind::deletedByUs, u"deletedByUs"},
    {Kind::deletedByThem, u"deletedByThem"}, {Kind::addedByUs, u"addedByUs"},
    {Kind::addedByThem, u"addedByThem"},
};

const KindFacts& facts(ConflictedFile::Kind kind) {
    return kinds[int(kind)];
}
} // namespace

std::optional<ConflictedFile> ConflictedFile::fromCode(const QString& path, QStringView code) {
    for (const KindFacts& entry : kinds)
        if (code == QStringView(entry.code)) return ConflictedFile{path, entry.kind};
    return std::nullopt;
}

bool ConflictedFile::oursExists(Kind kind) {
    return facts(kind).ours;
}

bool ConflictedFile::theirsExists(Kind kind) {
    return facts(kind).theirs;
}

QString ConflictedFile::kindName(Kind kind) {
    return EnumNames::name(kindNames, kind);
}

std::optional<ConflictedFile::Kind> ConflictedFile::kindFromName(QStringView name) {
    return EnumNames::value(kindNames, name);
}

size_t qHash(const ConflictedFile& file, size_t seed) {
    return qHashMulti(seed, file.path, int(file.kind));
}

} // namespace corvask

#include "kit/git/conflicted_file.h"

namespace corvask {

namespace {
struct KindFacts {
    ConflictedFile::Kind kind;
    const char16_t* code;
    const char16_t* name;
    bool ours;
    bool theirs;
};

constexpr KindFacts kinds[] = {
    {ConflictedFile::Kind::bothModified, u"UU", u"bothModified", true, true},
    {ConflictedFile::Kind::bothAdded, u"AA", u"bothAdded", true, true},
    {ConflictedFile::Kind::bothDeleted, u"DD", u"bothDeleted", false, false},
    {ConflictedFile::Kind::deletedByUs, u"DU", u"deletedByUs", false, true},
    {ConflictedFile::Kind::deletedByThem, u"UD", u"deletedByThem", true, false},
    {ConflictedFile::Kind::addedByUs, u"AU", u"addedByUs", true, false},
    {ConflictedFile::Kind::addedByThem, u"UA", u"addedByThem", false, true},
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
    return QString::fromUtf16(facts(kind).name);
}

std::optional<ConflictedFile::Kind> ConflictedFile::kindFromName(QStringView name) {
    for (const KindFacts& entry : kinds)
        if (name == QStringView(entry.name)) return entry.kind;
    return std::nullopt;
}

size_t qHash(const ConflictedFile& file, size_t seed) {
    return qHashMulti(seed, file.path, int(file.kind));
}

} // namespace corvask

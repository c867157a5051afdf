/*
 * Lists branches and tags through git's for-each-ref and reads the answer back. The format in
 * listArguments and the field positions in parseLine form one contract and must change together.
 * parseRefs hands each line to parseLine, which picks the kind by ref prefix, strips that prefix
 * and fills in upstream details for local branches only. The id and local name are then derived
 * from kind and name.
 */
#include "kit/history/branch_ref.h"

#include "kit/enum_names.h"
#include "kit/optional_hash.h"

#include <cmath>

namespace corvask {

namespace {

constexpr QStringView localPrefix = u"refs/heads/";
constexpr QStringView remotePrefix = u"refs/remotes/";
constexpr QStringView tagPrefix = u"refs/tags/";

constexpr EnumName<BranchRef::Kind> kindNames[] = {
    {BranchRef::Kind::local, u"local"},
    {BranchRef::Kind::remote, u"remote"},
    {BranchRef::Kind::tag, u"tag"},
};

QDateTime dateOf(QStringView field) {
    bool isNumber = false;
    const double seconds = field.toDouble(&isNumber);
    // An empty or non-numeric field becomes the epoch. The bound keeps the milliseconds, at most
    // 1e17, within 64 bits.
    const double valid = isNumber && std::isfinite(seconds) && std::abs(seconds) <= 1e14 ? seconds : 0;
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(valid * 1000)), Qt::UTC);
}

// The digits right after the first occurrence of `label` in git's track text, such as
// "[ahead 3, behind 12]"; 0 when there are none.
int countAfter(QStringView track, QStringView label) {
    // With the label "behind ", "[ahead 3, behind 12]" gives 12. The label must include its
    // trailing space, since digits are read directly after it.
    const qsizetype at = track.indexOf(label);
    if (at < 0) return 0;
    qsizetype end = at + label.size();
    const qsizetype start = end;
    while (end < track.size() && track[end] >= u'0' && track[end] <= u'9')
        ++end;
    bool isNumber = false;
    // Conversion fails on no digits and on a number too large for int; both give 0.
    const int count = track.sliced(start, end - start).toInt(&isNumber);
    return isNumber ? count : 0;
}

} // namespace

QString BranchRef::id() const {
    return EnumNames::name(kindNames, kind) + QLatin1Char(':') + name;
}

QString BranchRef::localName() const {
    // A slash in a local name or tag is part of the name, so only remote names are cut.
    if (kind != Kind::remote) return name;
    const qsizetype slash = name.indexOf(QLatin1Char('/'));
    return slash < 0 ? name : name.mid(slash + 1);
}

QStringList BranchRef::listArguments() {
    // A tag object has no committer date of its own: it takes the one of the object it names.
    return {
        QStringLiteral("for-each-ref"),
        QStringLiteral("--format=%(refname)%00%(if)%(*objectname)%(then)%(*objectname)%00%(*committerdate:"
                       "unix)%(else)%(objectname)%00%(committerdate:unix)%(end)%00%(upstream:short)%00%("
                       "upstream:track)"),
        QStringLiteral("refs/heads"), QStringLiteral("refs/remotes"), QStringLiteral("refs/tags")};
}

QList<BranchRef> BranchRef::parseRefs(QStringView output) {
    QList<BranchRef> refs;
    // A line that cannot be read is dropped and the rest are still read.
    for (const QStringView line : output.tokenize(u'\n', Qt::SkipEmptyParts))
        if (std::optional<BranchRef> ref = parseLine(line)) refs.append(std::move(*ref));
    return refs;
}

std::optional<BranchRef> BranchRef::parseLine(QStringView line) {
    QStringView fields[5];
    int count = 0;
    // Empty parts are kept: a branch without an upstream still yields five fields, the last two
    // empty.
    for (const QStringView field : line.tokenize(QChar(0))) {
        // A sixth field rejects the line before it could be written past the array.
        if (count == 5) return std::nullopt;
        fields[count++] = field;
    }
    if (count != 5) return std::nullopt;
    const QStringView refname = fields[0];

    BranchRef ref;
    if (refname.startsWith(localPrefix)) {
        ref.kind = Kind::local;
        ref.name = refname.sliced(localPrefix.size()).toString();
    } else if (refname.startsWith(remotePrefix)) {
        const QStringView name = refname.sliced(remotePrefix.size());
        // Applies to remotes only; a local branch named "x/HEAD" is kept.
        if (name.endsWith(u"/HEAD")) return std::nullopt;
        ref.kind = Kind::remote;
        ref.name = name.toString();
    } else if (refname.startsWith(tagPrefix)) {
        ref.kind = Kind::tag;
        ref.name = refname.sliced(tagPrefix.size()).toString();
    } else {
        return std::nullopt;
    }
    ref.tip = fields[1].toString();
    ref.date = dateOf(fields[2]);
    if (ref.kind == Kind::local && !fields[3].isEmpty()) {
        const QStringView track = fields[4];
        ref.upstream = fields[3].toString();
        // The text "[gone]" holds neither label, so both counts are 0 then, as they are for an
        // empty track field.
        ref.upstreamGone = track == u"[gone]";
        ref.ahead = countAfter(track, u"ahead ");
        ref.behind = countAfter(track, u"behind ");
    }
    return ref;
}

QStringList BranchRef::localNames(const QList<BranchRef>& refs) {
    QStringList names;
    for (const BranchRef& ref : refs)
        if (ref.kind == Kind::local) names.append(ref.name);
    return names;
}

size_t qHash(const BranchRef& ref, size_t seed) {
    return qHashMulti(seed, int(ref.kind), ref.name, ref.tip, ref.date, qHashOptional(ref.upstream),
                      ref.upstreamGone, ref.ahead, ref.behind);
}

} // namespace corvask

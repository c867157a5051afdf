#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace corvask {

// One local branch, remote-tracking branch or tag, with its tip and, for a local branch, how far it
// is from its upstream. Identified by kind and name.
struct BranchRef {
    enum class Kind { local, remote, tag };

    Kind kind = Kind::local;
    QString name;                    // "main", "origin/main", "v1.0"; a local name may hold "/"
    QString tip;                     // full commit hash; a tag's is peeled to the commit it names
    QDateTime date;                  // committer time of the tip, UTC; the epoch when it names no commit
    std::optional<QString> upstream; // short name; only local branches have one
    bool upstreamGone = false;       // configured, but its ref no longer exists
    int ahead = 0;
    int behind = 0;

    // "local:main", "remote:origin/main", "tag:v1.0".
    QString id() const;
    // A remote branch's name without its remote ("origin/feature/x" gives "feature/x"); any other
    // name as it is.
    QString localName() const;

    // "for-each-ref" and its arguments for every branch, remote branch and tag, in name order: the
    // fields `parseRefs` reads, a tag's object and date already peeled one level to what it names.
    static QStringList listArguments();

    // The refname, objectname, committer date, upstream and track fields of for-each-ref, split by
    // NUL, one ref a line, in output order. Lines of any other shape and remotes' symbolic HEADs are
    // left out.
    static QList<BranchRef> parseRefs(QStringView output);
    static std::optional<BranchRef> parseLine(QStringView line);
    // The local branches' names, in the order the refs come: from `Repository::branches`, newest
    // first, as `Repository::localBranchNames` gives them.
    static QStringList localNames(const QList<BranchRef>& refs);

    friend bool operator==(const BranchRef&, const BranchRef&) = default;
};

size_t qHash(const BranchRef& ref, size_t seed = 0);

} // namespace corvask

#include "kit/history/commit_ref.h"

#include "kit/history/spaces.h"

namespace corvask {

QList<CommitRef> CommitRef::parseDecorations(QStringView text) {
    QList<CommitRef> refs;
    if (text.isEmpty()) return refs;
    // A ref name may hold a comma but never a space: git's ", " alone separates decorations.
    for (const QStringView raw : text.tokenize(u", ", Qt::SkipEmptyParts)) {
        const QStringView piece = trimmedSpaces(raw);
        if (piece == u"HEAD") {
            refs.append({Kind::detachedHead, QStringLiteral("HEAD")});
        } else if (piece.startsWith(u"HEAD -> ")) {
            // "HEAD -> refs/heads/" is always what precedes the branch name.
            refs.append({Kind::head, piece.sliced(std::min<qsizetype>(19, piece.size())).toString()});
        } else if (piece.startsWith(u"tag: refs/tags/")) {
            refs.append({Kind::tag, piece.sliced(15).toString()});
        } else if (piece.startsWith(u"refs/heads/")) {
            refs.append({Kind::branch, piece.sliced(11).toString()});
        } else if (piece.startsWith(u"refs/remotes/")) {
            const QStringView name = piece.sliced(13);
            if (!name.endsWith(u"/HEAD")) refs.append({Kind::remote, name.toString()});
        }
    }
    return refs;
}

} // namespace corvask

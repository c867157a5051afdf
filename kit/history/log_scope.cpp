/*
 * Turns a scope into git's revision arguments, one case per kind.
 */
#include "kit/history/log_scope.h"

#include "kit/git/git_arguments.h"

namespace corvask {

QStringList LogScope::arguments() const {
    switch (k) {
    case Kind::head:
        return {QStringLiteral("HEAD")};
    case Kind::all:
        // HEAD is named too, since a detached one may be on no branch or tag.
        return {QStringLiteral("--branches"), QStringLiteral("--remotes"), QStringLiteral("--tags"),
                QStringLiteral("HEAD")};
    case Kind::ref:
        return {GitArguments::endOfOptions(), t};
    }
    return {};
}

} // namespace corvask

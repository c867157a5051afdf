#include "kit/history/log_scope.h"

namespace corvask {

QStringList LogScope::arguments() const {
    switch (k) {
    case Kind::head:
        return {QStringLiteral("HEAD")};
    case Kind::all:
        return {QStringLiteral("--branches"), QStringLiteral("--remotes"), QStringLiteral("--tags"),
                QStringLiteral("HEAD")};
    case Kind::ref:
        return {QStringLiteral("--end-of-options"), t};
    }
    return {};
}

} // namespace corvask

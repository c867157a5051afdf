#include "kit/git/repository.h"

#include "kit/history/blame.h"
#include "kit/history/blame_records.h"

namespace corvask {

Blame Repository::blame(const QString& path) const {
    Blame result = BlameRecords::ownFields(*this, path);
    for (Commit& commit : BlameRecords::whole(*this, result.commits.keys()))
        result.commits.insert(commit.hash, std::move(commit));
    return result;
}

std::optional<QString> Repository::userEmail() const {
    try {
        const QString email = git.run({QStringLiteral("config"), QStringLiteral("user.email")}).trimmed();
        if (email.isEmpty()) return std::nullopt;
        return email;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace corvask

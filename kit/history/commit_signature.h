#pragma once

#include <QHashFunctions>
#include <QString>
#include <optional>

namespace corvask {

// What git's signature check made of a commit's signature.
struct CommitSignature {
    enum class Status { good, untrusted, bad, expired, revoked, unchecked };

    Status status = Status::unchecked;
    QString signer; // as git names it; may be empty

    // From the letter of git's check (%G?); none for "N" and any letter git does not use for a
    // checked signature (an "N" needs the raw commit to tell, which the repository does).
    static std::optional<CommitSignature> fromLetter(const QString& letter, const QString& signer);

    friend bool operator==(const CommitSignature&, const CommitSignature&) = default;
};

size_t qHash(const CommitSignature& signature, size_t seed = 0);

} // namespace corvask

/*
 * Translates the letter of git's signature check into a status paired with the signer, and hashes
 * the result by both fields.
 */
#include "kit/history/commit_signature.h"

#include <QHash>

namespace corvask {

std::optional<CommitSignature> CommitSignature::fromLetter(const QString& letter, const QString& signer) {
    using enum Status;
    // X and Y both become `expired`, so the result no longer tells which one git reported.
    static const QHash<QString, Status> statuses{
        {QStringLiteral("G"), good},     {QStringLiteral("U"), untrusted}, {QStringLiteral("B"), bad},
        {QStringLiteral("X"), expired},  {QStringLiteral("Y"), expired},   {QStringLiteral("R"), revoked},
        {QStringLiteral("E"), unchecked}};
    const auto found = statuses.constFind(letter);
    // The lookup is exact: lower-case or empty letters give no signature.
    if (found == statuses.cend()) return std::nullopt;
    return CommitSignature{*found, signer};
}

size_t qHash(const CommitSignature& signature, size_t seed) {
    return qHashMulti(seed, int(signature.status), signature.signer);
}

} // namespace corvask

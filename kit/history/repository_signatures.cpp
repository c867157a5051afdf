#include "kit/git/repository.h"

namespace corvask {

std::optional<CommitSignature> Repository::signature(const QString& hash) const {
    QString output =
        git.run({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%G?%x00%GS"),
                 QStringLiteral("--end-of-options"), hash, QStringLiteral("--")});
    while (output.endsWith(QLatin1Char('\n')))
        output.chop(1);
    while (output.startsWith(QLatin1Char('\n')))
        output.remove(0, 1);
    const QStringList pieces = output.split(QChar(0));
    const QString& letter = pieces.first();
    const QString signer = pieces.size() > 1 ? pieces.at(1) : QString();

    if (letter != QLatin1String("N")) return CommitSignature::fromLetter(letter, signer);

    // "N" also stands for a signature git could not take up at all; the object's header tells.
    const QString object = git.run(
        {QStringLiteral("cat-file"), QStringLiteral("--end-of-options"), QStringLiteral("commit"), hash});
    if (object.contains(QLatin1String("\ngpgsig ")) || object.contains(QLatin1String("\ngpgsig-sha256 ")))
        return CommitSignature{CommitSignature::Status::unchecked, signer};
    return std::nullopt;
}

} // namespace corvask

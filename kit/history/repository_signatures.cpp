#include "kit/git/repository.h"

#include "kit/git/git_arguments.h"
#include "kit/history/commit_signature.h"

#include <QRegularExpression>

namespace corvask {

std::optional<CommitSignature> Repository::signature(const QString& hash) const {
    const QString output =
        git.run({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%G?%x00%GS"),
                 GitArguments::endOfOptions(), hash, QStringLiteral("--")});
    // Line breaks around the output go; blanks stay, they may belong to the signer.
    static const QRegularExpression lineBreaks(QStringLiteral("^[\\r\\n]+|[\\r\\n]+$"));
    const QStringList pieces = QString(output).remove(lineBreaks).split(QChar(0));
    const QString& letter = pieces.first();
    const QString signer = pieces.size() > 1 ? pieces.at(1) : QString();

    if (letter != QLatin1String("N")) return CommitSignature::fromLetter(letter, signer);

    // "N" also stands for a signature git could not take up at all; the object's header tells.
    const QString object =
        git.run({QStringLiteral("cat-file"), GitArguments::endOfOptions(), QStringLiteral("commit"), hash});
    if (object.contains(QLatin1String("\ngpgsig ")) || object.contains(QLatin1String("\ngpgsig-sha256 ")))
        return CommitSignature{CommitSignature::Status::unchecked, signer};
    return std::nullopt;
}

} // namespace corvask

/*
 * Reads the state of submodules and Git LFS and runs the git commands that update them. The
 * queries turn a failed git call into an empty list or false, while updateSubmodules and lfsPull
 * let the error reach the caller.
 */
#include "kit/git/bounded_file.h"
#include "kit/git/repository.h"

#include "kit/git/git_output.h"
#include "kit/history/submodule.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace corvask {

QList<Submodule> Repository::submodules() const {
    QString output;
    try {
        output = git.run({QStringLiteral("submodule"), QStringLiteral("status")});
    } catch (...) {
        return {};
    }
    QList<Submodule> result;
    for (const QString& line : GitOutput::lines(output))
        if (std::optional<Submodule> submodule = Submodule::parseStatusLine(line)) result.append(*submodule);
    return result;
}

void Repository::updateSubmodules() const {
    // --init also takes in submodules that were not set up yet, --recursive those nested inside
    // others.
    git.run({QStringLiteral("submodule"), QStringLiteral("update"), QStringLiteral("--init"),
             QStringLiteral("--recursive")});
}

bool Repository::usesLFS() const {
    // Repository content: only a regular file is read, and only so much.
    constexpr qint64 sizeLimit = 4 << 20;
    const std::optional<QByteArray> bytes =
        BoundedFile::readWhole(directory() + QStringLiteral("/.gitattributes"), sizeLimit);
    if (!bytes) return false;
    // Stateless makes a sequence cut off at the end count as an error instead of being kept for a
    // next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(*bytes);
    // hasError is known only after decode has run; text that is not valid UTF-8 counts as no LFS.
    return !decoder.hasError() && text.contains(QLatin1String("filter=lfs"));
}

bool Repository::lfsInstalled() const {
    try {
        git.run({QStringLiteral("lfs"), QStringLiteral("version")});
        return true;
    } catch (...) {
        return false;
    }
}

void Repository::lfsPull() const {
    git.run({QStringLiteral("lfs"), QStringLiteral("pull")});
}

} // namespace corvask

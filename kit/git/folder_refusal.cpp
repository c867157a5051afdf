/*
 * Reads a git failure from its exception type and message, telling a folder outside every
 * repository from other refusals and extracting the reason.
 */
#include "kit/git/folder_refusal.h"

#include "kit/error.h"
#include "kit/git/git_error.h"

#include <QStringList>

namespace corvask::FolderRefusal {

bool isOutsideGit(const std::exception& error) {
    const auto* git = dynamic_cast<const GitError*>(&error);
    // The match relies on git's English wording, and any other exception type gives false.
    return git && git->stderrText.contains(QStringLiteral("not a git repository"));
}

QString reason(const std::exception& error) {
    const auto* known = dynamic_cast<const Error*>(&error);
    const QString text = known ? known->errorDescription() : QString::fromUtf8(error.what());
    QStringList lines = text.split(QLatin1Char('\n'));
    const QString mark = QStringLiteral("fatal: ");
    // Only a mark at the start of a line is cut, so the same word further in stays.
    for (QString& line : lines)
        if (line.startsWith(mark)) line.remove(0, mark.size());
    return lines.join(QLatin1Char('\n'));
}

} // namespace corvask::FolderRefusal

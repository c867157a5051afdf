/*
 * Builds each request as one string and cleans the whole of it in a single last step, so control
 * characters in paths, branches, excerpts and note bodies go too. bracketedPaste() cleans its
 * argument once more, which changes nothing in a text that has been through sanitized() already.
 */
#include "kit/review/agent_request.h"

#include "kit/review/abbreviating_home.h"

#include <QDir>

#include <algorithm>

namespace corvask {

namespace {
QString worktreeAndBranch(const QString& lead, const QString& worktree,
                          const std::optional<QString>& branch) {
    // The lead carries its own spaces and preposition, so both requests can use this in the middle
    // of a sentence.
    QString text = lead + abbreviatingHome(worktree, QDir::homePath());
    if (branch) text += QStringLiteral(" (branch ") + *branch + QLatin1Char(')');
    return text;
}
} // namespace

QString AgentRequest::review(const QList<ReviewNote>& notes, const QString& worktree,
                             const std::optional<QString>& branch, const QString& addendum) {
    const QString fence = QStringLiteral("```");
    QString text =
        QStringLiteral("Please address these review comments") +
        worktreeAndBranch(QStringLiteral(" in the worktree at "), worktree, branch) +
        QStringLiteral(". Change only what the comments ask for, and tell me when you are done.\n");
    // One body with a suggestion fence is enough; the explanation is then given once, ahead of the
    // notes.
    const bool suggests = std::any_of(notes.cbegin(), notes.cend(), [&](const ReviewNote& note) {
        return note.body.contains(fence + QStringLiteral("suggestion"));
    });
    if (suggests)
        text += QStringLiteral("A ") + fence +
                QStringLiteral("suggestion block is the exact text the commented line should become.\n");
    // An addendum of nothing but white space adds no line.
    const QString standing = addendum.trimmed();
    if (!standing.isEmpty()) text += standing + QLatin1Char('\n');
    for (qsizetype i = 0; i < notes.size(); ++i) {
        const ReviewNote& note = notes.at(i);
        text += QLatin1Char('\n') + QString::number(i + 1) + QStringLiteral(". ") + note.path +
                QLatin1Char(':') + QString::number(note.line);
        if (note.side == ReviewNote::Side::old) text += QStringLiteral(" (removed line)");
        text += QLatin1Char('\n');
        if (!note.excerpt.isEmpty())
            text += fence + QStringLiteral("diff\n") + note.excerpt + QLatin1Char('\n') + fence +
                    QLatin1Char('\n');
        text += note.body.trimmed() + QLatin1Char('\n');
    }
    return sanitized(text);
}

QString AgentRequest::conflict(const QString& path, const QString& worktree,
                               const std::optional<QString>& branch) {
    return sanitized(
        QStringLiteral("Please resolve the conflict in ") + path +
        worktreeAndBranch(QStringLiteral(", in the worktree at "), worktree, branch) +
        QStringLiteral(". Keep what both sides meant to do, remove the conflict markers, stage the file "
                       "once it is resolved, and tell me what you chose where the sides disagreed.\n"));
}

QString AgentRequest::sanitized(const QString& text) {
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        // Tab and line feed must be tested first, since the next branch drops everything below
        // 0x20. A carriage return is dropped there, so "a\r\nb" becomes "a\nb".
        if (unit == u'\t' || unit == u'\n')
            clean += c;
        else if (unit < 0x20 || (unit >= 0x7f && unit <= 0x9f))
            continue;
        else if (unit == 0x2028 || unit == 0x2029)
            clean += QLatin1Char('\n');
        else
            clean += c;
    }
    return clean;
}

QString AgentRequest::bracketedPaste(const QString& text) {
    // The markers go on after the cleaning, which would otherwise remove their escape characters.
    return QStringLiteral("\x1b[200~") + sanitized(text) + QStringLiteral("\x1b[201~");
}

} // namespace corvask

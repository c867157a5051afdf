/*
 * Builds a Markdown list from notes, each bullet giving place, body and, if there is one, the diff
 * excerpt in a fence.
 */
#include "kit/review/notes_markdown.h"

#include <QStringList>

namespace corvask {

QString NotesMarkdown::bullet(const ReviewNote& note) {
    QString text = QStringLiteral("- **`") + note.path + QLatin1Char(':') + QString::number(note.line) +
                   QStringLiteral("`**");
    if (note.side == ReviewNote::Side::old) text += QStringLiteral(" (removed line)");
    // trimmed() gives a new string, so the note itself keeps its body; "a\nb" becomes "a\n  b"
    // here.
    text += QStringLiteral(": ") + note.body.trimmed().replace(QLatin1Char('\n'), QStringLiteral("\n  "));
    if (!note.excerpt.isEmpty()) {
        QStringList lines = note.excerpt.split(QLatin1Char('\n'));
        // The fence and its lines share the bullet's two-space indent, which keeps the block in
        // the item.
        for (QString& line : lines)
            line.prepend(QStringLiteral("  "));
        text += QStringLiteral("\n\n  ```diff\n") + lines.join(QLatin1Char('\n')) + QStringLiteral("\n  ```");
    }
    return text;
}

QString NotesMarkdown::markdown(const QList<ReviewNote>& notes) {
    QStringList bullets;
    for (const ReviewNote& note : notes)
        bullets << bullet(note);
    return bullets.join(QLatin1Char('\n'));
}

} // namespace corvask

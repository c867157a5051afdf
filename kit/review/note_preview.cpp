#include "kit/review/note_preview.h"

#include <algorithm>

namespace corvask {

namespace {

// Where the preview ends: after lineLimit lines or characterLimit characters, whichever comes first.
qsizetype previewEnd(const QString& body) {
    const QStringView start = QStringView(body).first(std::min(body.size(), NotePreview::characterLimit));
    qsizetype at = -1;
    for (qsizetype lines = 0; lines < NotePreview::lineLimit; ++lines) {
        at = start.indexOf(QLatin1Char('\n'), at + 1);
        if (at < 0) return start.size();
    }
    return at;
}

} // namespace

qsizetype NotePreview::lineCount(const QString& body) {
    // The line breaks that previewEnd() passes, found by the same search: a view guesses the height of
    // every note at each change, and a second count of the start would double that.
    const QStringView start = QStringView(body).first(std::min(body.size(), characterLimit));
    qsizetype breaks = 0;
    for (qsizetype at = start.indexOf(QLatin1Char('\n')); at >= 0 && breaks < lineLimit - 1;
         at = start.indexOf(QLatin1Char('\n'), at + 1))
        ++breaks;
    return breaks + 1;
}

bool NotePreview::isCut(const QString& body) {
    return previewEnd(body) < body.size();
}

QString NotePreview::text(const QString& body) {
    const qsizetype end = previewEnd(body);
    if (end >= body.size()) return body;
    QString start = body.left(end);
    // Back to the last space, unless the whole start is one word.
    const qsizetype space = start.lastIndexOf(QLatin1Char(' '));
    if (space > end / 2 && body.at(end) != QLatin1Char('\n')) start.truncate(space);
    while (!start.isEmpty() && start.back().isSpace())
        start.chop(1);
    // A surrogate pair is never split.
    if (!start.isEmpty() && start.back().isHighSurrogate()) start.chop(1);
    return start + QStringLiteral("…");
}

} // namespace corvask

#include "kit/review/note_preview.h"

#include <algorithm>

namespace corvask {

namespace {

// Where the preview ends: after lineLimit lines or characterLimit characters, whichever comes first.
qsizetype previewEnd(const QString& body) {
    qsizetype end = std::min(body.size(), NotePreview::characterLimit);
    qsizetype lines = 0;
    for (qsizetype at = 0; at < end; ++at)
        if (body.at(at) == QLatin1Char('\n') && ++lines == NotePreview::lineLimit) return at;
    return end;
}

} // namespace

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

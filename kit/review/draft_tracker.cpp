/*
 * Estimates how much text waits in a prompt from key presses and pasted bytes. Nothing is stored
 * here: the caller passes in the current count and keeps the one returned.
 */
#include "kit/review/draft_tracker.h"

#include <QList>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace corvask {

namespace {

// Special keys come as private-use characters and controls; a tab is typed like any character.
bool hasPrintable(const QString& text) {
    // One character outside the special ranges is enough; an empty text has none.
    for (const char32_t scalar : text.toUcs4()) {
        const bool special =
            (scalar <= 0x1f && scalar != 0x09) || scalar == 0x7f || (scalar >= 0xf700 && scalar <= 0xf8ff);
        if (!special) return true;
    }
    return false;
}

bool isDeletion(const QString& characters) {
    if (characters.size() != 1) return false;
    const char16_t key = characters.at(0).unicode();
    return key == DraftTracker::backspace || key == DraftTracker::forwardDelete;
}

} // namespace

int DraftTracker::characterCount(const QString& text) {
    // The finder starts at 0, so each later boundary closes one cluster, and -1 ends the loop: "e"
    // with a combining accent counts as 1.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

int DraftTracker::apply(const Keystroke& keystroke, int count) {
    if (keystroke.command || keystroke.composing) return count;
    // A Return with Control, Option or Shift counts as one more character, a plain one empties the
    // count.
    if (keystroke.isReturn) return keystroke.control || keystroke.option || keystroke.shift ? count + 1 : 0;
    if (keystroke.control) {
        const QString c = keystroke.characters.toLower();
        if (c == QLatin1String("c") || c == QLatin1String("u")) return 0;
        // Control-W also takes off just one, however long the word, so the count errs towards a
        // prompt that still holds something.
        if (c == QLatin1String("h") || c == QLatin1String("w") || isDeletion(keystroke.characters))
            return std::max(0, count - 1);
        return count;
    }
    if (isDeletion(keystroke.characters)) return std::max(0, count - 1);
    if (hasPrintable(keystroke.characters)) return count + characterCount(keystroke.characters);
    return count;
}

int DraftTracker::pastedCharacters(QByteArrayView bytes, int count) {
    const QByteArrayView opener("\x1b[200~");
    const QByteArrayView closer("\x1b[201~");
    if (!bytes.startsWith(opener)) return count;
    QByteArrayView body = bytes.sliced(opener.size());
    QString text = QString::fromUtf8(body);
    // The closing marker may be absent from this chunk; the text then counts in full.
    if (text.endsWith(QLatin1String(closer.data(), closer.size()))) text.chop(closer.size());
    return count + std::max(1, characterCount(text));
}

} // namespace corvask

/*
 * Supplies the wording, buttons and small calculations behind a conflict's resolution view, as
 * functions of their arguments that keep no state. The kind of conflict decides the summary and
 * the whole-file buttons. The parsed text, passed as null where there is none, decides whether the
 * file can be marked resolved, which line an editor gets and how pieces map to hunk numbers.
 * CommonLines::fold and codeText shape lines for display and leave their input unchanged.
 */
#include "app/views/review/conflict_view.h"

#include "kit/history/conflict_text.h"

namespace corvask {

// In these two kinds both sides have a version of the file, so there can be conflict markers
// between them.
bool ConflictView::isTextConflict(ConflictedFile::Kind kind) {
    return kind == ConflictedFile::Kind::bothModified || kind == ConflictedFile::Kind::bothAdded;
}

QString ConflictView::summary(ConflictedFile::Kind kind, const ConflictText* text,
                              const ConflictSides& sides) {
    using K = ConflictedFile::Kind;
    switch (kind) {
    case K::bothModified:
    case K::bothAdded: {
        // Without parsed text there are no hunks to count or choose between, so the summary asks
        // for a whole version instead.
        if (!text)
            return QStringLiteral("Both ") + sides.ours + QStringLiteral(" and ") + sides.theirs +
                   QStringLiteral(" changed this file. Choose one version.");
        const qsizetype hunks = text->hunks().size();
        // The same condition under which canMarkResolved is true, so the advice and the enabled
        // button go together.
        if (hunks == 0)
            return QStringLiteral("No conflict markers left. Mark it resolved when it reads right.");
        return QString::number(hunks) +
               (hunks == 1 ? QStringLiteral(" conflict") : QStringLiteral(" conflicts")) +
               QStringLiteral(" between ") + sides.ours + QStringLiteral(" and ") + sides.theirs;
    }
    case K::bothDeleted:
        return QStringLiteral("Both sides deleted this file.");
    case K::deletedByUs:
        return sides.ours + QStringLiteral(" deleted this file; ") + sides.theirs +
               QStringLiteral(" changed it.");
    case K::deletedByThem:
        return sides.theirs + QStringLiteral(" deleted this file; ") + sides.ours +
               QStringLiteral(" changed it.");
    case K::addedByUs:
        return QStringLiteral("Only ") + sides.ours + QStringLiteral(" has this file.");
    case K::addedByThem:
        return QStringLiteral("Only ") + sides.theirs + QStringLiteral(" has this file.");
    }
    return {};
}

QList<ConflictView::SideButton> ConflictView::sideButtons(ConflictedFile::Kind kind,
                                                          const ConflictSides& sides) {
    // Neither side has a version here, so one button is enough and either side would do; the loop
    // below makes a button per side.
    if (kind == ConflictedFile::Kind::bothDeleted)
        return {{QStringLiteral("Delete File"), {}, ConflictSide::ours}};
    QList<SideButton> buttons;
    for (const ConflictSide side : {ConflictSide::ours, ConflictSide::theirs}) {
        const QString& name = sides.label(side);
        const bool has = side == ConflictSide::ours ? ConflictedFile::oursExists(kind)
                                                    : ConflictedFile::theirsExists(kind);
        // A side without a version still gets a button, because choosing that side means deleting
        // the file.
        if (has)
            buttons.append(
                {QStringLiteral("Use ") + name,
                 QStringLiteral("Resolve the whole file with ") + name + QStringLiteral("'s version"), side});
        else
            buttons.append(
                {QStringLiteral("Delete File"),
                 QStringLiteral("Resolve it the way ") + name + QStringLiteral(" did, by deleting the file"),
                 side});
    }
    return buttons;
}

// Null text gives false: no parsed text is not the same as a text whose conflicts are all settled.
bool ConflictView::canMarkResolved(const ConflictText* text) {
    return text && text->hunks().isEmpty();
}

QString ConflictView::markResolvedHelp(bool enabled) {
    return enabled ? QStringLiteral("Stage the file as it is now")
                   : QStringLiteral("Choose a side for each conflict first, or edit the file");
}

// Gives the line of the first hunk, or nothing when there is no text or no hunk left.
std::optional<int> ConflictView::editorLine(const ConflictText* text) {
    if (!text) return std::nullopt;
    for (const ConflictText::Piece& piece : text->pieces)
        if (const auto* hunk = std::get_if<ConflictHunk>(&piece)) return hunk->line;
    return std::nullopt;
}

// Counts the hunks before `offset`, leaving out the piece at `offset` itself. For hunk, lines,
// hunk, offset 2 gives 1. An offset past the end gives the number of hunks.
int ConflictView::hunkIndex(const ConflictText& text, int offset) {
    int index = 0;
    for (int i = 0; i < offset && i < text.pieces.size(); ++i)
        if (std::holds_alternative<ConflictHunk>(text.pieces[i])) ++index;
    return index;
}

ConflictView::CommonLines ConflictView::CommonLines::fold(const QStringList& lines, bool first, bool last,
                                                          int context) {
    // Ten lines between two hunks with a context of 3 give 3 above, 3 below and 4 hidden. As the
    // first piece they give 0 above, 3 below and 7 hidden.
    const int count = int(lines.size());
    const int head = first ? 0 : std::min(context, count);
    const int tail = last ? 0 : std::min(context, count);
    const int hidden = count - head - tail;
    // Five lines give 5 - 3 - 3 = -1: head and tail overlap, and using both would show a line
    // twice. So everything goes into the head, with nothing hidden. Seven lines are the fewest
    // that fold between two hunks.
    if (hidden < 1) return {lines, 0, {}};
    // With a tail of 0, mid starts at the end of the list and gives an empty one.
    return {lines.mid(0, head), hidden, lines.mid(count - tail)};
}

QString ConflictView::CommonLines::foldText(int hidden) {
    return QStringLiteral("\u22EF ") + QString::number(hidden) +
           (hidden == 1 ? QStringLiteral(" unchanged line") : QStringLiteral(" unchanged lines"));
}

// Each entry carries its own ConflictChoice, so what a button does depends on that value and not
// on its place in the list.
QList<ConflictView::Choice> ConflictView::choices(const ConflictSides& sides) {
    const QString& ours = sides.ours;
    const QString& theirs = sides.theirs;
    return {
        {QStringLiteral("Take ") + ours,
         QStringLiteral("Keep ") + ours + QStringLiteral("'s lines here and drop ") + theirs +
             QStringLiteral("'s"),
         ConflictChoice::ours},
        {QStringLiteral("Take ") + theirs,
         QStringLiteral("Keep ") + theirs + QStringLiteral("'s lines here and drop ") + ours +
             QStringLiteral("'s"),
         ConflictChoice::theirs},
        {QStringLiteral("Both, ") + ours + QStringLiteral(" first"),
         QStringLiteral("Keep both sides' lines, ") + ours + QStringLiteral("'s above ") + theirs +
             QStringLiteral("'s"),
         ConflictChoice::oursThenTheirs},
        {QStringLiteral("Both, ") + theirs + QStringLiteral(" first"),
         QStringLiteral("Keep both sides' lines, ") + theirs + QStringLiteral("'s above ") + ours +
             QStringLiteral("'s"),
         ConflictChoice::theirsThenOurs},
    };
}

// Strips line breaks from both ends but keeps spaces and tabs, so indentation survives. A line
// made of breaks alone becomes a single space, so its row still has a character to show.
QString ConflictView::codeText(const QString& line) {
    qsizetype start = 0;
    qsizetype end = line.size();
    auto isBreak = [](QChar c) { return c == u'\n' || c == u'\r'; };
    while (start < end && isBreak(line.at(start)))
        ++start;
    while (end > start && isBreak(line.at(end - 1)))
        --end;
    const QString shown = line.mid(start, end - start);
    return shown.isEmpty() ? QStringLiteral(" ") : shown;
}

} // namespace corvask

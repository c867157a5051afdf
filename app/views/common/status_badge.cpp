/*
 * Turns a FileChanges into a one-character badge, a spoken word and a colour, and draws the badge.
 * A single private lookup picks character and colour together, so letter() and color() cannot
 * disagree; word() walks the same order of checks on its own and hands plain statuses to
 * StatusLetter. paint() builds on letter() and color() and keeps no state between calls.
 */
#include "app/views/common/status_badge.h"

#include "app/ui/font.h"
#include "app/views/common/status_letter.h"
#include "kit/git/file_changes.h"

#include <QPainter>

namespace corvask::StatusBadge {

namespace {

struct Badge {
    char letter;
    Color color;
};

// The first match wins: conflict, then untracked, then the staged diff, then the unstaged one. A
// file staged as added and modified again afterwards therefore shows 'A', not 'M'. Keep this order
// in step with word().
Badge badge(const FileChanges& file) {
    if (file.isConflicted()) return {'!', Color::negative};
    if (file.isUntracked) return {'U', Color::positive};
    const std::optional<FileDiff>& shown = file.staged ? file.staged : file.unstaged;
    if (!shown) return {'M', Color::inkSecondary};
    switch (shown->status) {
    case FileDiff::Status::modified:
        return {'M', Color::inkSecondary};
    case FileDiff::Status::added:
        return {'A', Color::positive};
    case FileDiff::Status::deleted:
        return {'D', Color::negative};
    case FileDiff::Status::renamed:
        return {'R', Color::accent};
    case FileDiff::Status::copied:
        return {'C', Color::accent};
    }
    // Reached only for a status value outside the cases above.
    return {'M', Color::inkSecondary};
}

} // namespace

QString letter(const FileChanges& file) {
    return QString(QLatin1Char(badge(file).letter));
}

QString word(const FileChanges& file) {
    if (file.isConflicted()) return QStringLiteral("Conflicted");
    if (file.isUntracked) return QStringLiteral("Untracked");
    const std::optional<FileDiff>& shown = file.staged ? file.staged : file.unstaged;
    // With neither a staged nor an unstaged diff the word falls back to modified, matching the 'M'
    // that badge() gives.
    return StatusLetter::word(shown ? shown->status : FileDiff::Status::modified);
}

Color color(const FileChanges& file) {
    return badge(file).color;
}

void paint(QPainter* painter, const QRectF& rect, const FileChanges& file, const QWidget* widget) {
    QFont font = Font::codeSmall();
    // Keeps the code font's family but takes its pixel size from the caption2 style.
    font.setPixelSize(Font::style(TextStyle::caption2).pixelSize());
    font.setBold(true);
    // Font and pen are put back by restore(), so a caller can go on drawing with its own settings.
    painter->save();
    painter->setFont(font);
    painter->setPen(Tokens::color(color(file), widget));
    painter->drawText(rect, Qt::AlignCenter, letter(file));
    painter->restore();
}

} // namespace corvask::StatusBadge

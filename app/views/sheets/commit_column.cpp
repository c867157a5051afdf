/*
 * Builds the labels for a title, the first commits and a count of the rest, and records the text
 * of each line as it goes, so that lines() needs no look at the widgets.
 */
#include "app/views/sheets/commit_column.h"

#include "app/ui/elided_label.h"
#include "app/ui/font.h"
#include "app/ui/token_label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace corvask {

CommitColumn::CommitColumn(const QString& title, const QList<Commit>& commits, QWidget* parent, int shown,
                           qsizetype total)
    : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(3);
    if (!title.isEmpty()) {
        stack->addWidget(new TokenLabel(title, Color::inkTertiary, Font::style(TextStyle::sectionTitle)));
        m_lines.append(title);
    }
    for (qsizetype i = 0; i < commits.size() && i < shown; ++i) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* hash = new TokenLabel(commits[i].shortHash(), Color::inkTertiary, Font::codeSmall());
        auto* subject =
            new ElidedLabel(commits[i].subject, Color::ink, Font::style(TextStyle::callout), Qt::ElideRight);
        row->addWidget(hash, 0, Qt::AlignVCenter);
        row->addWidget(subject, 1, Qt::AlignVCenter);
        stack->addLayout(row);
        // Holds the whole subject, even where the label on screen is cut short with an ellipsis.
        m_lines.append(commits[i].shortHash() + QLatin1Char(' ') + commits[i].subject);
    }
    // A negative total means the list is complete. With 5 shown, a total of 12 adds "and 7 more",
    // while a complete list of 5 adds nothing.
    const qsizetype count = total >= 0 ? total : commits.size();
    if (count > shown) {
        const QString more = QStringLiteral("and %1 more").arg(count - shown);
        stack->addWidget(new TokenLabel(more, Color::inkTertiary, Font::style(TextStyle::callout)));
        m_lines.append(more);
    }
}

QStringList CommitColumn::lines() const {
    return m_lines;
}

} // namespace corvask

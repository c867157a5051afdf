/*
 * Makes the rows of an interactive rebase plan: the starting data for a commit, and the widget
 * that shows and edits one row. The widget takes its shape from the row's action once, in the
 * constructor, and reports edits by signal without changing the row or itself. To show another
 * action, a new widget has to be made.
 */
#include "app/views/sheets/rebase_row.h"

#include "app/ui/elided_label.h"
#include "app/ui/font.h"
#include "app/ui/token_label.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStandardItemModel>

namespace corvask {

// Joins subject and body with a blank line, as git does: "Fix crash" and "Details" give "Fix
// crash\n\nDetails". Without a body the message is the subject alone.
RebasePlanRow RebasePlanRow::of(const Commit& commit) {
    QString message = commit.subject;
    if (!commit.body.isEmpty()) message += QStringLiteral("\n\n") + commit.body;
    return {commit, RebaseStep::Action::pick, message};
}

// The raw value must not be empty, as its first letter is written in place.
QString RebaseRow::actionTitle(RebaseStep::Action action) {
    QString title = RebaseStep::rawValue(action);
    title[0] = title[0].toUpper();
    return title;
}

QString RebaseRow::spokenName(const RebasePlanRow& row) {
    const QString text = row.action == RebaseStep::Action::reword
                             ? row.message.section(QLatin1Char('\n'), 0, 0)
                             : row.commit.subject;
    return actionTitle(row.action) + QLatin1Char(' ') + row.commit.shortHash() + QLatin1Char(' ') + text;
}

RebaseRow::RebaseRow(const RebasePlanRow& row, bool isFirst, QWidget* parent) : QWidget(parent) {
    using Action = RebaseStep::Action;
    auto* line = new QHBoxLayout(this);
    // Squash and fixup fold into the commit above, so their rows are indented under it.
    const bool folds = row.action == Action::squash || row.action == Action::fixup;
    line->setContentsMargins(folds ? 16 : 0, 0, 6, 0);
    line->setSpacing(10);

    m_picker = new QComboBox;
    m_picker->setFixedWidth(96);
    for (Action action : RebaseStep::allActions())
        m_picker->addItem(actionTitle(action), int(action));
    // The first kept commit has nothing above it to fold into.
    if (isFirst)
        if (auto* items = qobject_cast<QStandardItemModel*>(m_picker->model()))
            for (Action action : {Action::squash, Action::fixup})
                items->item(RebaseStep::allActions().indexOf(action))->setEnabled(false);
    // Items were added in the order of allActions(), so an index there is also an index in the
    // picker, both here and in the handler below.
    m_picker->setCurrentIndex(RebaseStep::allActions().indexOf(row.action));
    // Unlike currentIndexChanged, activated comes from the user alone, so setting the index in
    // code reports nothing.
    connect(m_picker, &QComboBox::activated, this,
            [this](int index) { Q_EMIT actionChosen(RebaseStep::allActions().value(index)); });
    line->addWidget(m_picker);

    line->addWidget(new TokenLabel(row.commit.shortHash(), Color::inkTertiary, Font::codeSmall()));
    if (row.action == Action::reword) {
        // A one-line field edits the first line; the body below it stays as it is.
        const qsizetype end = row.message.indexOf(QLatin1Char('\n'));
        // The rest keeps its leading newline, so first line and rest join without a separator. In
        // "Fix crash\n\nDetails" the newline is at 9: the field gets "Fix crash" and the rest is
        // "\n\nDetails".
        const QString rest = end < 0 ? QString() : row.message.mid(end);
        m_message = new QLineEdit(row.message.left(end < 0 ? row.message.size() : end));
        m_message->setPlaceholderText(QStringLiteral("Message"));
        connect(m_message, &QLineEdit::textEdited, this,
                [this, rest](const QString& first) { Q_EMIT messageEdited(first + rest); });
        line->addWidget(m_message, 1);
    } else {
        const bool dropped = row.action == Action::drop;
        QFont font = Font::style(TextStyle::body);
        font.setStrikeOut(dropped);
        auto* subject = new ElidedLabel(row.commit.subject, dropped ? Color::inkTertiary : Color::ink, font,
                                        Qt::ElideRight);
        line->addWidget(subject, 1);
    }
}

} // namespace corvask

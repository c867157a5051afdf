/*
 * Shows the commit selected in a file's log on one of two stacked pages: a hint while there is
 * none, else the file's diff under a header with the subject, a line of facts and a button to the
 * whole commit. A changed selection runs showCommit, which picks the page and refills header and
 * diff; a changed diff or loading flag runs only showDiffs. The minute ticker touches nothing but
 * the age label. What is shown is read from the HistoryModel at each call, so no commit is kept
 * here.
 */
#include "app/views/history/file_commit_changes.h"

#include "app/model/history_model.h"
#include "app/ui/caption_label.h"
#include "app/ui/font.h"
#include "app/ui/hairline.h"
#include "app/ui/minute_ticker.h"
#include "app/views/commit/commit_diff_view.h"
#include "app/views/common/agent_label.h"
#include "kit/history/relative_time.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace corvask {

namespace {

// QLabel guesses the format by default, so a subject that looks like HTML would be rendered; plain
// text shows it as typed.
QLabel* plainLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A plain text in the tertiary ink, read at paint time so it follows the appearance.
CaptionLabel* dimLabel(const QString& text, TextStyle style, QWidget* parent) {
    auto* label = new CaptionLabel(text, parent);
    label->setFont(Font::style(style));
    label->setColor(Color::inkTertiary);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

FileCommitChanges::FileCommitChanges(RepositoryState& model, HistoryModel& history, QWidget* parent)
    : QWidget(parent), m_model(model), m_history(history), m_pages(new QStackedLayout(this)) {
    setObjectName(QStringLiteral("fileCommitChanges"));

    auto* empty = dimLabel(tr("Pick a commit from the list."), TextStyle::body, this);
    empty->setObjectName(QStringLiteral("pickACommit"));
    empty->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Added first, so the hint is page 0 and the diff page 1, the indexes showCommit switches
    // between.
    m_pages->addWidget(empty);

    m_diff = new CommitDiffView(&history, this);
    auto* header = new QWidget;
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    headerColumn->setSpacing(0);
    auto* facts = new QWidget(header);
    m_subject = plainLabel(facts);
    m_subject->setObjectName(QStringLiteral("commitSubject"));
    QFont subjectFont = Font::style(TextStyle::callout);
    subjectFont.setWeight(QFont::DemiBold);
    m_subject->setFont(subjectFont);
    m_subject->setWordWrap(true);
    m_facts = new QWidget(facts);
    m_facts->setObjectName(QStringLiteral("commitFacts"));
    m_facts->setFont(Font::style(TextStyle::caption));
    auto* factsRow = new QHBoxLayout(m_facts);
    factsRow->setContentsMargins(0, 0, 0, 0);
    factsRow->setSpacing(5);
    auto* whole = new QPushButton(tr("Whole Commit"), facts);
    whole->setObjectName(QStringLiteral("wholeCommit"));
    whole->setToolTip(tr("Show everything this commit changed"));
    connect(whole, &QPushButton::clicked, this, [this] {
        // The commit is copied, so the argument does not depend on the model's selection staying
        // put. The task's coroutine starts at once and runs on after this local handle is gone.
        if (const std::optional<Commit> commit = m_history.selectedCommit())
            QCoro::Task<> closing = m_history.closeFile(commit);
    });
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(m_subject);
    texts->addWidget(m_facts);
    auto* row = new QHBoxLayout(facts);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    row->addLayout(texts, 1);
    row->addWidget(whole);
    headerColumn->addWidget(facts);
    headerColumn->addWidget(new Hairline(header));
    m_diff->setHeader(header);
    m_pages->addWidget(m_diff);

    connect(&history, &HistoryModel::selectedCommitChanged, this, &FileCommitChanges::showCommit);
    connect(&history, &HistoryModel::diffChanged, this, &FileCommitChanges::showDiffs);
    connect(&history, &HistoryModel::isLoadingDiffChanged, this, &FileCommitChanges::showDiffs);
    connect(&MinuteTicker::shared(), &MinuteTicker::ticked, this, [this] {
        // There is no age label until a commit has been shown. Later, with nothing selected, age()
        // is empty and clears the label on the hidden page.
        if (m_age) m_age->setText(age());
    });
    showCommit();
}

QString FileCommitChanges::age() const {
    const std::optional<Commit>& commit = m_history.selectedCommit();
    return commit ? RelativeTime::string(commit->date, MinuteTicker::shared().now(), QLocale()) : QString();
}

// Gives the pieces of showFacts in the same order as one string, so a change to either belongs in
// both. Without a commit the text is empty.
QString FileCommitChanges::factsText() const {
    const std::optional<Commit>& commit = m_history.selectedCommit();
    if (!commit) return {};
    QStringList parts = {commit->author};
    if (const std::optional<CommitAgent> agent = commit->agent()) parts << AgentLabel::name(*agent);
    parts << age() << commit->shortHash();
    return parts.join(QStringLiteral(" \u00b7 "));
}

void FileCommitChanges::showFacts(const Commit& commit) {
    // The agent's label is drawn with its symbol, so the line is a row of pieces, not one text.
    QLayout* row = m_facts->layout();
    // takeAt only unhooks an item, so its widget is deleted apart; the stretch has none, and
    // deleting null does nothing. This also frees the label m_age points to, which is replaced
    // later in this call.
    while (QLayoutItem* item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto add = [this, row](QWidget* piece) {
        row->addWidget(piece);
        return piece;
    };
    auto dot = [&] { add(dimLabel(QStringLiteral("\u00b7"), TextStyle::caption, m_facts)); };
    add(dimLabel(commit.author, TextStyle::caption, m_facts))->setObjectName(QStringLiteral("author"));
    if (const std::optional<CommitAgent> agent = commit.agent()) {
        dot();
        add(new AgentLabelView(*agent, m_facts));
    }
    dot();
    m_age = dimLabel(age(), TextStyle::caption, m_facts);
    add(m_age);
    dot();
    auto* hash = dimLabel(commit.shortHash(), TextStyle::caption, m_facts);
    hash->setFont(Font::codeSmall());
    add(hash)->setObjectName(QStringLiteral("shortHash"));
    // The loop above removed the stretch as well, so it is added anew. The cast holds because the
    // constructor made this layout a QHBoxLayout.
    static_cast<QHBoxLayout*>(row)->addStretch(1);
}

void FileCommitChanges::showCommit() {
    const std::optional<Commit>& commit = m_history.selectedCommit();
    // Without a commit only the page is switched here; the header keeps its last subject behind
    // the hint until the next selection.
    m_pages->setCurrentIndex(commit ? 1 : 0);
    if (!commit) return;
    m_subject->setText(commit->subject);
    showFacts(*commit);
    showDiffs();
}

void FileCommitChanges::showDiffs() {
    m_diff->setStatus(m_history.isLoadingDiff() ? CommitDiffView::Status::loading
                                                : CommitDiffView::Status::none);
    m_diff->setFiles(m_history.fileDiff(), false);
}

} // namespace corvask

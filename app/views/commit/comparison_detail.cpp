/*
 * Shows two compared commits as a bar of actions above a diff, with a summary block as the diff's
 * header. The history model holds the state: its signals lead to refresh, which rebuilds the bar
 * and then puts the diff view into its failed, loading or filled state. Buttons write back to the
 * model or open a sheet through it, so a swap returns here as a signal. The static functions turn
 * a comparison into a range, a headline and a warning without touching any widget. An absent
 * commit list means the ends are not on one line, while an empty one means there is nothing
 * between them.
 */
#include "app/views/commit/comparison_detail.h"

#include "app/model/branch_state.h"
#include "app/model/history_model.h"
#include "app/ui/font.h"
#include "app/ui/plain_tool_tip.h"
#include "app/ui/token_label.h"
#include "app/ui/token_panel.h"
#include "app/views/commit/commit_diff_view.h"
#include "app/views/commit/detail_header_bar.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvask {

namespace {

// The singular is passed whole, number included, while the plural gets its number here: 1 gives "1
// file", 0 gives "0 files" and 3 gives "3 files".
QString count(qsizetype n, const char* one, const char* many) {
    return n == 1 ? QString::fromUtf8(one) : QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(many));
}

// A box on the well with a hairline border, holding the commit rows.
class ListBox : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The half-pixel inset puts the centre of the one-pixel pen in the middle of a pixel, so
        // the hairline stays sharp and is not cut off at the widget's edge.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
        painter.fillPath(shape, Tokens::color(Color::well, this));
        painter.setPen(QPen(Tokens::color(Color::hairline, this), 1));
        painter.drawPath(shape);
    }
};

// One commit of the range; a click anywhere on it opens the commit.
class CommitRow : public QWidget {
  public:
    CommitRow(const Commit& commit, HistoryModel* history, QWidget* parent)
        : QWidget(parent), commit(commit), history(history) {
        setObjectName(QStringLiteral("commitRow"));
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Open ") + commit.shortHash());
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(10, 4, 10, 4);
        layout->setSpacing(10);
        layout->addWidget(new TokenLabel(commit.shortHash(), Color::inkTertiary, Font::codeSmall(), this));
        auto* subject = new TokenLabel(commit.subject, Color::ink, Font::style(TextStyle::caption), this);
        // With its size hint ignored, the subject takes whatever width is left and can shrink
        // below its text. Otherwise one long subject would set a minimum width for the whole pane.
        subject->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        layout->addWidget(subject, 1);
    }

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The position is tested on release, so dragging off the row before letting go opens
        // nothing. The history pointer reads as null once the model is destroyed, and the click
        // then does nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && history)
            history->select(commit);
    }

  private:
    Commit commit;
    QPointer<HistoryModel> history;
};

// The summary block on the pane's surface.
class Summary : public QWidget {
  public:
    using QWidget::QWidget;
    bool hasHeightForWidth() const override { return true; }
    // Passes the question on to the layout, so that the wrapped labels get the height they need at
    // a given width. A layout must be installed before this is called; summary() does that right
    // after creating the block.
    int heightForWidth(int width) const override { return layout()->heightForWidth(width); }
};

} // namespace

// The model must not be null, since it is dereferenced to find the history and branch state.
// Changes to the comparison refresh everything, while scope and branch changes rebuild only the
// bar, because the diff does not depend on them. The first refresh comes last, as it needs the bar
// and the diff view.
ComparisonDetail::ComparisonDetail(RepositoryState* model, QWidget* parent)
    : QWidget(parent), m_model(model), m_history(HistoryModel::of(*model)), m_bar(new DetailHeaderBar(this)),
      m_diff(new CommitDiffView(HistoryModel::of(*model), this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    auto* divider = new TokenPanel(Color::hairline, 0, this);
    divider->setFixedHeight(1);
    layout->addWidget(divider);
    layout->addWidget(m_diff, 1);
    connect(m_history, &HistoryModel::comparisonEndsChanged, this, &ComparisonDetail::refresh);
    connect(m_history, &HistoryModel::comparisonChanged, this, &ComparisonDetail::refresh);
    connect(m_history, &HistoryModel::comparisonFailedChanged, this, &ComparisonDetail::refresh);
    connect(m_history, &HistoryModel::scopeChanged, this, &ComparisonDetail::rebuildBar);
    connect(&BranchState::of(*model), &BranchState::branchChanged, this, &ComparisonDetail::rebuildBar);
    refresh();
}

QString ComparisonDetail::failure() {
    return QStringLiteral("Could not read the comparison.");
}

// Puts the ends in older, newer order whichever way the comparison reads. The list holds the newer
// end but not the older one, so finding the from end in it means that end is newer. With commits
// A, B, C from old to new, comparing C to A lists C and B; C is found, and the range runs from A
// to C. Comparing A to C gives the same range, as A is not in the list.
std::optional<CommitSelection>
ComparisonDetail::rangeSelection(const std::optional<CommitComparison>& comparison, const Commit& from,
                                 const Commit& to) {
    if (!comparison || !comparison->between || comparison->between->isEmpty()) return std::nullopt;
    const QList<Commit>& between = *comparison->between;
    const bool fromIsNewer = std::any_of(between.cbegin(), between.cend(),
                                         [&](const Commit& commit) { return commit.hash == from.hash; });
    if (fromIsNewer) return CommitSelection::range(to, from, between);
    return CommitSelection::range(from, to, between);
}

// Looks at the first entry only, so it relies on the list being ordered newest first. Without
// commits in between there is no direction, and the answer is false.
bool ComparisonDetail::readsBackwards(const CommitComparison& comparison, const Commit& from) {
    if (!comparison.between || comparison.between->isEmpty()) return false;
    return comparison.between->first().hash == from.hash;
}

// One commit touching three files reads "1 commit, 3 files"; when the ends are not on one line, it
// reads "Two snapshots, 3 files".
QString ComparisonDetail::headline(const CommitComparison& comparison) {
    const QString files = count(comparison.diff.size(), "1 file", "files");
    if (comparison.between)
        return count(comparison.between->size(), "1 commit", "commits") + QStringLiteral(", ") + files;
    return QStringLiteral("Two snapshots, ") + files;
}

// The unrelated ends are handled first, because readsBackwards answers false for them and their
// warning would be lost.
std::optional<QString> ComparisonDetail::note(const CommitComparison& comparison, const Commit& from,
                                              const Commit& to) {
    if (!comparison.between)
        return QStringLiteral(
                   "%1 and %2 are not on one line, such as the tips of two branches. This compares the "
                   "two snapshots; it is not what either branch did.")
            .arg(from.shortHash(), to.shortHash());
    if (readsBackwards(comparison, from))
        return QStringLiteral(
            "Read backwards: this is what going from the newer commit back to the older one would change.");
    return std::nullopt;
}

// Falls back to HEAD when no branch is set or the model is gone, so the tooltips always have a
// name to show.
QString ComparisonDetail::branchName() const {
    return m_model && BranchState::of(*m_model).branch() ? *BranchState::of(*m_model).branch()
                                                         : QStringLiteral("HEAD");
}

// The match is on the exact text, including the single ellipsis character that ends some titles.
QPushButton* ComparisonDetail::button(const QString& title) const {
    for (QPushButton* each : m_bar->findChildren<QPushButton*>())
        if (each->text() == title) return each;
    return nullptr;
}

void ComparisonDetail::refresh() {
    // Runs before the early return, so the bar is emptied even when there are no longer two ends
    // to compare. The diff view then keeps what it last had.
    rebuildBar();
    if (!m_history || !m_history->comparisonEnds()) return;
    const std::optional<CommitComparison>& comparison = m_history->comparison();
    // Failure is tested before a missing comparison; in the other order, a failed read that left
    // no comparison would show as loading. Both cases drop the header and files of the previous
    // comparison.
    if (m_history->comparisonFailed()) {
        m_diff->setHeader(nullptr);
        m_diff->setFiles({}, false);
        m_diff->setStatus(CommitDiffView::Status::message, failure());
    } else if (!comparison) {
        m_diff->setHeader(nullptr);
        m_diff->setFiles({}, false);
        m_diff->setStatus(CommitDiffView::Status::loading);
    } else {
        m_diff->setHeader(summary(*comparison));
        m_diff->setFiles(comparison->diff, false);
        // Different commits can hold equal files, for example when a change and its revert lie
        // between them. The summary stays above the message, so those commits are still listed.
        if (comparison->diff.isEmpty())
            m_diff->setStatus(CommitDiffView::Status::message,
                              QStringLiteral("The two commits hold the same files."));
        else
            m_diff->setStatus(CommitDiffView::Status::none);
    }
    // New content is shown from its start, not at the scroll position left by the previous
    // comparison.
    m_diff->scrollToKey(QStringLiteral("top"), false);
}

// Buttons are added in the order they appear. Without a range only Swap and Done are offered,
// which is the case while loading, after a failure and for ends that are not on one line.
void ComparisonDetail::rebuildBar() {
    m_bar->clear();
    if (!m_history || !m_history->comparisonEnds()) return;
    const Commit from = m_history->comparisonEnds()->from;
    const Commit to = m_history->comparisonEnds()->to;
    m_bar->addTitle({{QStringLiteral("Comparing "), Color::inkTertiary},
                     {from.shortHash(), Color::inkSecondary, true},
                     {QStringLiteral(" \u2192 "), Color::inkTertiary},
                     {to.shortHash(), Color::inkSecondary, true}});
    m_bar->addSpace();

    const std::optional<CommitSelection> range = rangeSelection(m_history->comparison(), from, to);
    const bool head = m_history->scope() == HistoryModel::Scope::head();
    const QString branch = branchName();
    if (range) {
        // The click handlers run after this function has returned, so they capture their own copy
        // of the selection.
        const CommitSelection selection = *range;
        QPushButton* revert = m_bar->addButton(QStringLiteral("Revert These\u2026"),
                                               QStringLiteral("Undo the commits after %1 up to %2 on %3")
                                                   .arg(from.shortHash(), to.shortHash(), branch));
        connect(revert, &QPushButton::clicked, this, [this, selection] {
            m_history->setSheet(BranchSheet::commit(CommitOperation::revert, selection));
        });
        if (!head) {
            QPushButton* pick = m_bar->addButton(QStringLiteral("Cherry-pick These\u2026"),
                                                 QStringLiteral("Copy these commits onto %1").arg(branch));
            // Without a current branch the button still shows but is disabled.
            pick->setEnabled(m_model && BranchState::of(*m_model).branch());
            connect(pick, &QPushButton::clicked, this, [this, selection] {
                m_history->setSheet(BranchSheet::commit(CommitOperation::cherryPick, selection));
            });
        }
        QPushButton* save = m_bar->addButton(QStringLiteral("Save as Patches\u2026"),
                                             QStringLiteral("Write these commits as patches for git am"));
        connect(save, &QPushButton::clicked, this, [this, selection] {
            // The actions are read at the click, so setActions may be called after the bar is
            // built. With no handler set, the click does nothing.
            if (m_actions.savePatch) m_actions.savePatch(selection);
        });
        if (head) {
            // Taken from the ordered range, not from the from end, which is the newer one when the
            // comparison reads backwards. The rebase uses this end alone; the newer end plays no
            // part in it.
            const Commit older = selection.asRange()->older;
            QPushButton* rebase = m_bar->addButton(
                QStringLiteral("Interactive Rebase\u2026"),
                QStringLiteral("Reorder, reword, squash, or drop the commits after %1 up to HEAD")
                    .arg(older.shortHash()));
            connect(rebase, &QPushButton::clicked, this,
                    [this, older] { m_history->setSheet(BranchSheet::interactiveRebase(older)); });
        }
    }
    QPushButton* swap =
        m_bar->addButton(QStringLiteral("Swap"), QStringLiteral("Read it the other way round"));
    connect(swap, &QPushButton::clicked, this, [this] { m_history->swapComparison(); });
    QPushButton* done = m_bar->addButton(QStringLiteral("Done"), QStringLiteral("Back to one commit (Esc)"));
    connect(done, &QPushButton::clicked, this, [this] { m_history->clearComparison(); });
}

// Needs the model's comparison ends to be set, which refresh checks first. The block is created
// without a parent, and refresh hands it to the diff view as its header.
QWidget* ComparisonDetail::summary(const CommitComparison& comparison) {
    const Commit from = m_history->comparisonEnds()->from;
    const Commit to = m_history->comparisonEnds()->to;
    auto* block = new Summary;
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    QFont headlineFont = QGuiApplication::font();
    headlineFont.setPixelSize(16);
    headlineFont.setWeight(QFont::DemiBold);
    auto* title = new TokenLabel(headline(comparison), Color::ink, headlineFont, block);
    title->setObjectName(QStringLiteral("headline"));
    layout->addWidget(title);
    // Both subjects go into one arg call, which fills the places in a single pass. With chained
    // calls, a "%2" inside the first subject would be replaced by the second.
    auto* ends =
        new TokenLabel(QStringLiteral("From \u201c%1\u201d to \u201c%2\u201d").arg(from.subject, to.subject),
                       Color::inkTertiary, Font::style(TextStyle::caption), block);
    ends->setObjectName(QStringLiteral("ends"));
    ends->setWordWrap(true);
    // Caps the wrapped text at two lines plus two pixels: with a line spacing of 15 that is 32
    // pixels, and longer text is cut off.
    ends->setMaximumHeight(2 * ends->fontMetrics().lineSpacing() + 2);
    layout->addWidget(ends);
    if (const std::optional<QString> warning = note(comparison, from, to)) {
        auto* box = new TokenPanel(Color::warningFill, 7, block);
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(10, 7, 10, 7);
        auto* text = new TokenLabel(*warning, Color::ink, Font::style(TextStyle::callout), box);
        text->setObjectName(QStringLiteral("note"));
        text->setWordWrap(true);
        boxLayout->addWidget(text);
        layout->addWidget(box);
    }
    if (comparison.between && !comparison.between->isEmpty()) {
        auto* list = new ListBox(block);
        list->setObjectName(QStringLiteral("commitList"));
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 4, 0, 4);
        rows->setSpacing(0);
        const QList<Commit>& between = *comparison.between;
        // With 23 commits, 20 rows are built and the line below says "and 3 more"; with exactly 20
        // there is no such line. The cap also bounds how many widgets a long range creates.
        for (qsizetype index = 0; index < std::min<qsizetype>(listedCommits, between.size()); ++index)
            rows->addWidget(new CommitRow(between.at(index), m_history, list));
        if (between.size() > listedCommits) {
            auto* more = new TokenLabel(QStringLiteral("and %1 more").arg(between.size() - listedCommits),
                                        Color::inkTertiary, Font::style(TextStyle::caption), list);
            more->setObjectName(QStringLiteral("more"));
            // The same margins as a commit row, so this line starts level with the hashes above
            // it.
            more->setContentsMargins(10, 4, 10, 4);
            rows->addWidget(more);
        }
        layout->addWidget(list);
    }
    return block;
}

} // namespace corvask

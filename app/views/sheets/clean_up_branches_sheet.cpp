/*
 * Offers the merged local branches as a ticked list and deletes the ticked ones in one operation.
 * The constructor takes the candidates from the history's refs and builds a row for each. From
 * then on the set of chosen names is what everything shares: the boxes change it, the button takes
 * its text and enabled state from it, and a click turns it back into names with their tips for the
 * deletion.
 */
#include "app/views/sheets/clean_up_branches_sheet.h"

#include "app/model/branch_operations.h"
#include "app/model/branch_state.h"
#include "app/model/history_model.h"
#include "app/model/worktree_operations.h"
#include "app/ui/font.h"
#include "app/ui/relative_time_text.h"
#include "app/ui/token_label.h"
#include "kit/git/worktree.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace corvask {

namespace {

// The tallest the list gets; rows beyond it are reached by scrolling.
constexpr int listHeight = 220;

// The rounded well the list is drawn on.
class ListWell : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(shape, Tokens::color(Color::well, this));
    }
};

} // namespace

// The title and the button begin without text. showTitle() and update() fill them at the end, once
// the rows and the chosen set exist.
CleanUpBranchesSheet::CleanUpBranchesSheet(RepositoryState& model, const HistoryModel& history,
                                           SheetDismiss dismiss, QWidget* parent)
    : ConfirmationSheet({}, std::move(dismiss), parent), m_model(model), m_history(history),
      m_candidates(candidatesOf(model, history)), m_delete(buttons()->addDestructiveAction({})) {
    setObjectName(QStringLiteral("cleanUpBranchesSheet"));
    for (const BranchRef& ref : std::as_const(m_candidates))
        m_chosen.insert(ref.name);
    addItem(explanation(
        tr("Each is merged, so nothing is lost. Branches checked out in a worktree are left alone.")));

    auto* well = new ListWell;
    auto* wellLayout = new QVBoxLayout(well);
    wellLayout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("candidateList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* rows = new QWidget;
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(4);
    for (const BranchRef& ref : std::as_const(m_candidates))
        column->addWidget(row(ref));
    // Takes up the spare height, so a few rows stay together at the top.
    column->addStretch(1);
    // QScrollArea::setWidget() turns the widget's background fill on, so turning it off has to
    // come after this call.
    scroll->setWidget(rows);
    // The well shows through; a scroll area would paint its content over it.
    rows->setAutoFillBackground(false);
    wellLayout->addWidget(scroll);
    // As tall as the rows, up to the list's limit.
    well->setFixedHeight(qMin(listHeight, rows->sizeHint().height()));
    addItem(well);

    connect(&history, &HistoryModel::baseChanged, this, &CleanUpBranchesSheet::showTitle);
    connect(this, &ConfirmationSheet::workingChanged, this, &CleanUpBranchesSheet::update);
    connect(m_delete, &QPushButton::clicked, this, [this] {
        // The button is disabled in both cases as well; this keeps a second deletion from starting
        // if a click still gets here.
        if (working() || m_chosen.isEmpty()) return;
        // Walks the candidates rather than the set: a QSet has no order and holds names only,
        // while the deletion gets each name with the tip read when the sheet was made.
        QList<PinnedBranch> chosen;
        for (const BranchRef& ref : std::as_const(m_candidates))
            if (m_chosen.contains(ref.name)) chosen.append({ref.name, ref.tip});
        closeAfter(m_model, [&] { return BranchOperations::of(m_model).deleteBranches(chosen, false); });
    });
    showTitle();
    update();
}

// Keeps a local branch that is in the history's merged set and is neither the base, nor the
// current branch, nor checked out in a worktree. The result follows the order of the refs and is
// empty when nothing qualifies.
QList<BranchRef> CleanUpBranchesSheet::candidatesOf(const RepositoryState& model,
                                                    const HistoryModel& history) {
    std::optional<QString> base = history.base();
    const QString origin = QStringLiteral("origin/");
    // Local refs carry no remote prefix, so a base of "origin/main" is cut to "main"; otherwise
    // the local main would be offered for deletion. A base without the prefix is compared as it
    // is.
    if (base && base->startsWith(origin)) base = base->mid(origin.size());
    QList<BranchRef> found;
    for (const BranchRef& ref : history.refs()) {
        if (ref.kind != BranchRef::Kind::local || !history.merged().contains(ref.name)) continue;
        // With no base or no current branch, that half of the test is skipped and excludes
        // nothing.
        if ((base && ref.name == *base) ||
            (BranchState::of(model).branch() && ref.name == *BranchState::of(model).branch()))
            continue;
        if (BranchState::of(model).worktreeForBranch(ref.name)) continue;
        found.append(ref);
    }
    return found;
}

// Finds a box by the branch name stored on it, not by its label, which has been through
// literalTitle(). Null when the name was not a candidate.
QCheckBox* CleanUpBranchesSheet::box(const QString& name) const {
    for (QCheckBox* each : m_boxes)
        if (each->property("branch").toString() == name) return each;
    return nullptr;
}

QWidget* CleanUpBranchesSheet::row(const BranchRef& ref) {
    auto* line = new QWidget;
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    // The name is the box's label, so clicking it ticks the box too.
    auto* box = new QCheckBox(literalTitle(ref.name));
    box->setFont(Font::codeSmall());
    box->setProperty("branch", ref.name);
    // Ticked before the signal is connected, so the handler does not run for it; the constructor
    // has put the name into the chosen set already.
    box->setChecked(true);
    m_boxes.append(box);
    // The name is copied into the handler, which runs long after this call has returned.
    connect(box, &QCheckBox::toggled, this, [this, name = ref.name](bool ticked) {
        if (ticked)
            m_chosen.insert(name);
        else
            m_chosen.remove(name);
        update();
    });
    layout->addWidget(box);
    layout->addStretch(1);
    QFont small = Font::style(TextStyle::caption2);
    if (ref.upstreamGone) layout->addWidget(new TokenLabel(tr("upstream gone"), Color::inkTertiary, small));
    auto* when = new RelativeTimeText(ref.date);
    when->setFont(small);
    when->setColor(Color::inkTertiary);
    layout->addWidget(when);
    return line;
}

void CleanUpBranchesSheet::showTitle() {
    setTitle(tr("Delete branches already in %1?").arg(m_history.base().value_or(tr("the base"))));
}

// Hides QWidget::update(): a call here refreshes the delete button and does not ask for a repaint.
// With nothing ticked the text reads "Delete 0 Branches" and the button is off.
void CleanUpBranchesSheet::update() {
    const qsizetype count = m_chosen.size();
    m_delete->setText(count == 1 ? tr("Delete 1 Branch") : tr("Delete %1 Branches").arg(count));
    m_delete->setEnabled(count > 0 && !working());
}

} // namespace corvask

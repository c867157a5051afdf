/*
 * Builds the history pane's left column once, in the constructor: a title row with a new-branch
 * button, a filter field, the list and a footnote, stacked top to bottom. Typing in the filter
 * goes straight to the list, which calls back here for the items of a row's menu. The new-branch
 * button puts its sheet on the history model, and the menus are handed that same model.
 */
#include "app/views/branches/branches_column.h"

#include "app/model/branch_state.h"
#include "app/model/history_model.h"
#include "app/ui/caption_label.h"
#include "app/ui/field_well.h"
#include "app/ui/font.h"
#include "app/ui/hairline.h"
#include "app/ui/symbols.h"
#include "app/views/branches/branch_list.h"
#include "app/views/branches/branch_menus.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvask {

namespace {} // namespace

// Both models are kept by reference and used by the click and menu callbacks long after
// construction, so they must outlive the column.
BranchesColumn::BranchesColumn(RepositoryState& model, HistoryModel& history, QWidget* parent)
    : QWidget(parent), m_model(model), m_history(history), m_filter(new QLineEdit),
      m_list(new BranchList(model, history)) {
    setObjectName(QStringLiteral("branchesColumn"));
    setMinimumWidth(minimumWidth);
    setMaximumWidth(maximumWidth);

    auto* header = new QWidget(this);
    header->setFixedHeight(36);
    auto* title = new QLabel(tr("Branches"), header);
    QFont titleFont = Font::style(TextStyle::callout);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    auto* add = new QToolButton(header);
    add->setObjectName(QStringLiteral("newBranch"));
    add->setAutoRaise(true);
    add->setIcon(Symbols::icon(QStringLiteral("plus"), Color::inkSecondary, add));
    add->setToolTip(tr("New Branch\u2026"));
    add->setAccessibleName(tr("New Branch\u2026"));
    connect(add, &QToolButton::clicked, this, [this] {
        // Read at click time, so the sheet starts from the branch current then. With no current
        // branch, as on a detached HEAD, both arguments become "HEAD".
        const QString start = BranchState::of(m_model).branch().value_or(QStringLiteral("HEAD"));
        m_history.setSheet(BranchSheet::newBranch(start, start));
    });
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 0, 12, 0);
    headerRow->setSpacing(6);
    headerRow->addWidget(title);
    headerRow->addStretch();
    headerRow->addWidget(add);

    auto* well = new FieldWell(this);
    well->setFixedHeight(26);
    auto* filterIcon = new QLabel(well);
    // The icon is sized from the caption font, so it scales with the text: a font height of 16
    // gives a 14 by 14 pixmap.
    const int side = QFontMetrics(Font::style(TextStyle::caption)).height() - 2;
    filterIcon->setPixmap(
        Symbols::icon(QStringLiteral("line.3.horizontal.decrease"), Color::inkTertiary).pixmap(side, side));
    m_filter->setParent(well);
    m_filter->setObjectName(QStringLiteral("branchFilter"));
    m_filter->setPlaceholderText(tr("Filter branches"));
    m_filter->setFrame(false);
    m_filter->setFont(Font::style(TextStyle::caption));
    // The well draws the field's background.
    QPalette clear = m_filter->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    m_filter->setPalette(clear);
    // textEdited fires for the user's typing but not for setText, so code that sets the field's
    // text must also call setFilter on the list.
    connect(m_filter, &QLineEdit::textEdited, m_list, &BranchList::setFilter);
    m_list->setMenuFiller([this](QMenu& menu, const BranchList::Entry& entry) {
        // Stashes are tried first, then refs; an entry that is neither leaves the menu as it came.
        // Remote branches and tags share the last filler.
        if (const Stash* stash = m_list->stashOf(entry))
            return BranchMenus::fillStash(menu, m_model, m_history, *stash);
        const BranchRef* ref = m_list->refOf(entry);
        if (!ref) return;
        if (ref->kind == BranchRef::Kind::local)
            BranchMenus::fillLocal(menu, m_model, m_history, *ref);
        else
            BranchMenus::fillOther(menu, m_model, m_history, *ref);
    });
    auto* wellRow = new QHBoxLayout(well);
    wellRow->setContentsMargins(8, 0, 8, 0);
    wellRow->setSpacing(6);
    wellRow->addWidget(filterIcon);
    wellRow->addWidget(m_filter, 1);

    auto* footnote =
        new CaptionLabel(tr("Fetch prunes branches deleted on the remote. A local branch whose upstream "
                            "is gone stays until you delete it."),
                         this);
    footnote->setFont(Font::style(TextStyle::caption2));
    footnote->setColor(Color::inkTertiary);
    footnote->setContentsMargins(12, 8, 12, 8);
    // As high as its lines need in the column's width, however narrow: a caption's usual height is
    // its lines at a wider width, which cut the note's end off.
    QSizePolicy tall(QSizePolicy::Preferred, QSizePolicy::Minimum);
    tall.setHeightForWidth(true);
    footnote->setSizePolicy(tall);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header);
    column->addWidget(new Hairline(this));
    auto* wellMargin = new QVBoxLayout;
    wellMargin->setContentsMargins(8, 8, 8, 8);
    wellMargin->addWidget(well);
    column->addLayout(wellMargin);
    // The list was created without a parent; this layout gives it one, and so an owner. Its
    // stretch of 1 hands it the height the fixed rows and footnote leave over.
    column->addWidget(m_list, 1);
    column->addWidget(new Hairline(this));
    column->addWidget(footnote);
}

// The colour is looked up on each paint, not stored, so a repaint picks up a changed one.
void BranchesColumn::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Tokens::color(Color::canvas, this));
}

} // namespace corvask

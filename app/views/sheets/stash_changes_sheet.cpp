/*
 * Shows the uncommitted files with a tick each and stashes the ticked ones. The choice is kept as
 * its opposite, the paths left unticked in m_kept, so it survives a rebuilt list and a file that
 * turns up later starts out ticked. fill() rebuilds the list whenever the changes do, while
 * setTicked() alters a single box. Both end in update(), which derives the summary and the state
 * of the buttons from chosen().
 */
#include "app/views/sheets/stash_changes_sheet.h"

#include "app/model/branch_operations.h"
#include "app/model/branch_state.h"
#include "app/model/changes_state.h"
#include "app/ui/font.h"
#include "app/ui/plain_tool_tip.h"
#include "app/ui/token_label.h"
#include "app/views/sheets/sheet_dialog.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>

namespace corvask {

namespace {

// The list grows with its rows up to this height in pixels and scrolls beyond it.
constexpr int mostListHeight = 180;
// Carries from fill() to the delegate whether a file is untracked.
constexpr int untrackedRole = Qt::UserRole + 1;

// A checkable path, cut at its head so the file name stays, with "untracked" after it where it is.
class FileRowDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Lets the style draw the row and its check box without a text, then draws the path and the
    // tag in the place the style reserves for text.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QString path = item.text;
        // The path is saved first and then removed, or the style would draw it as well, underneath
        // the one drawn here.
        item.text.clear();
        item.state &= ~QStyle::State_HasFocus;
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
        QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
        // Measured without a text, the rect hugs nothing: the path takes the row's width.
        text.setRight(option.rect.right() - 4);
        // Font and pen are changed below and must not carry over to what the view paints next.
        painter->save();
        if (index.data(untrackedRole).toBool()) {
            const QFont tagFont = Font::style(TextStyle::caption2);
            const QString tag = QCoreApplication::translate("StashChangesSheet", "untracked");
            const int tagWidth = QFontMetrics(tagFont).horizontalAdvance(tag);
            const QFontMetrics code(Font::codeSmall());
            // The path gets its own width plus 2, or what the tag and a gap of 6 leave over. In a
            // text rect of 200 with a tag of 50, a path of 180 is cut to 144 and the tag starts at
            // 150; a shorter path has the tag follow it directly.
            const int pathWidth = std::min(code.horizontalAdvance(path) + 2, text.width() - tagWidth - 6);
            painter->setFont(Font::codeSmall());
            painter->setPen(Tokens::color(Color::ink, widget));
            painter->drawText(QRect(text.left(), text.top(), pathWidth, text.height()),
                              Qt::AlignVCenter | Qt::AlignLeft,
                              code.elidedText(path, Qt::ElideLeft, pathWidth));
            painter->setFont(tagFont);
            painter->setPen(Tokens::color(Color::inkTertiary, widget));
            painter->drawText(QRect(text.left() + pathWidth + 6, text.top(), tagWidth, text.height()),
                              Qt::AlignVCenter | Qt::AlignLeft, tag);
        } else {
            painter->setFont(Font::codeSmall());
            painter->setPen(Tokens::color(Color::ink, widget));
            painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                              QFontMetrics(Font::codeSmall()).elidedText(path, Qt::ElideLeft, text.width()));
        }
        painter->restore();
    }
};

} // namespace

// The sheet holds the model by reference, so the pointer must not be null and the model must
// outlive the sheet.
QDialog* StashChangesSheet::dialog(RepositoryState* model, QWidget* window) {
    return sheetDialog(window, width, QStringLiteral("stashChangesSheet"), [model](SheetDismiss dismiss) {
        return new StashChangesSheet(*model, std::move(dismiss));
    });
}

// The summary and the select button start without their texts; the closing fill() sets them along
// with the rows.
StashChangesSheet::StashChangesSheet(RepositoryState& model, SheetDismiss dismiss, QWidget* parent)
    : ConfirmationSheet(
          tr("Stash the changes in %1?").arg(BranchState::of(model).branch().value_or(tr("this worktree"))),
          std::move(dismiss), parent),
      m_model(model), m_summary(explanation({})), m_name(new QLineEdit), m_select(new QPushButton),
      m_files(new QListWidget), m_stash(buttons()->addAction(tr("Stash"))) {
    setObjectName(QStringLiteral("stashChangesSheet"));
    m_summary->setObjectName(QStringLiteral("summary"));
    addItem(m_summary);
    m_name->setPlaceholderText(tr("What these changes are"));
    auto* form = new QWidget;
    auto* rows = new QFormLayout(form);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    rows->addRow(tr("Name"), m_name);
    addItem(form);

    auto* block = new QWidget;
    auto* blockColumn = new QVBoxLayout(block);
    blockColumn->setContentsMargins(0, 0, 0, 0);
    blockColumn->setSpacing(4);
    auto* header = new QHBoxLayout;
    header->addWidget(new TokenLabel(tr("Files"), Color::inkTertiary, Font::style(TextStyle::sectionTitle)));
    header->addStretch(1);
    m_select->setFlat(true);
    m_select->setFont(Font::style(TextStyle::caption));
    // As an auto-default button it would take Return in the dialog while focused, instead of the
    // stash button.
    m_select->setAutoDefault(false);
    m_select->setCursor(Qt::PointingHandCursor);
    header->addWidget(m_select);
    blockColumn->addLayout(header);
    m_files->setObjectName(QStringLiteral("stashFiles"));
    m_files->setItemDelegate(new FileRowDelegate(m_files));
    m_files->setSelectionMode(QAbstractItemView::NoSelection);
    m_files->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Every row is as high as the first, which fill() relies on when it multiplies one row's
    // height by the number of files.
    m_files->setUniformItemSizes(true);
    blockColumn->addWidget(m_files);
    addItem(block);
    buttons()->setDefaultAction(m_stash);

    connect(m_files, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // itemChanged also fires when code sets up or ticks an item; only a change made by the
        // user should reach setTicked().
        if (m_filling) return;
        setTicked(item->text(), item->checkState() == Qt::Checked);
    });
    connect(m_select, &QPushButton::clicked, this, [this] {
        // If even one file is unticked, the button ticks everything; only with all of them ticked
        // does it untick every file. update() titles it by the same test.
        if (!m_kept.isEmpty()) {
            m_kept.clear();
        } else {
            for (const FileChanges& file : ChangesState::of(m_model).changes())
                m_kept.insert(file.path());
        }
        fill();
    });
    // A full fill() rather than update(), since the rows themselves may have come or gone.
    connect(&ChangesState::of(m_model), &ChangesState::changesChanged, this, &StashChangesSheet::fill);
    connect(this, &ConfirmationSheet::workingChanged, this, &StashChangesSheet::update);
    connect(m_stash, &QPushButton::clicked, this, [this] {
        if (!m_stash->isEnabled()) return;
        // The choice is taken once at the press, and its paths are noted before the operation
        // starts, so fill() can tell when they have left the changes.
        const QList<FileChanges> files = chosen();
        for (const FileChanges& file : files)
            m_stashing.insert(file.path());
        closeAfter(m_model, [&] { return BranchOperations::of(m_model).stash(m_name->text(), files); });
    });
    fill();
}

// Goes through the current changes, so a path in m_kept that no longer has any changes has no
// effect here.
QList<FileChanges> StashChangesSheet::chosen() const {
    QList<FileChanges> files;
    for (const FileChanges& file : ChangesState::of(m_model).changes())
        if (!m_kept.contains(file.path())) files.append(file);
    return files;
}

void StashChangesSheet::setTicked(const QString& path, bool ticked) {
    if (ticked)
        m_kept.remove(path);
    else
        m_kept.insert(path);
    // Only the one box changes: a rebuilt list would jump back to its top, and the item that reported
    // the tick must outlive its own signal.
    m_filling = true;
    // Setting the check state emits itemChanged again, which m_filling keeps from calling back
    // into this method.
    for (QListWidgetItem* item : m_files->findItems(path, Qt::MatchExactly))
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    m_filling = false;
    update();
}

QString StashChangesSheet::summaryText() const {
    return m_summary->text();
}

// Two tracked files and one untracked, with others left unticked, read "2 changed files and 1
// untracked file go aside, and the files left unticked stay as they are", followed by the closing
// sentence. keepsNone only picks the middle part.
QString StashChangesSheet::summary(const QList<FileChanges>& chosen, bool keepsNone) {
    const qsizetype untracked = std::count_if(chosen.cbegin(), chosen.cend(),
                                              [](const FileChanges& file) { return file.isUntracked; });
    const qsizetype tracked = chosen.size() - untracked;
    QStringList parts;
    if (tracked >= 1) parts << (tracked == 1 ? tr("1 changed file") : tr("%1 changed files").arg(tracked));
    if (untracked >= 1)
        parts << (untracked == 1 ? tr("1 untracked file") : tr("%1 untracked files").arg(untracked));
    // No parts means no chosen files, as each file counts as either tracked or untracked.
    if (parts.isEmpty()) return tr("Choose the files to put aside.");
    return parts.join(tr(" and ")) + tr(" go aside, and ") +
           (keepsNone ? tr("this worktree goes back to the last commit")
                      : tr("the files left unticked stay as they are")) +
           tr(". Any worktree of the repository can bring them back.");
}

void StashChangesSheet::fill() {
    const QList<FileChanges>& changes = ChangesState::of(m_model).changes();
    // The stash is done once its files have left the changes; the refresh after it may run on for
    // a while, and the sheet would only show an empty list meanwhile.
    if (working() && !m_stashing.isEmpty() &&
        std::none_of(changes.cbegin(), changes.cend(),
                     [this](const FileChanges& file) { return m_stashing.contains(file.path()); })) {
        // The test also holds when no changes are left at all, so stashing every file closes the
        // sheet as well. Without a press m_stashing is empty and the list is simply rebuilt.
        dismiss();
        return;
    }
    // Each item joins the list as it is created, so the setters below emit itemChanged and would
    // otherwise be taken for ticks by the user.
    m_filling = true;
    m_files->clear();
    for (const FileChanges& file : changes) {
        auto* item = new QListWidgetItem(file.path(), m_files);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(m_kept.contains(file.path()) ? Qt::Unchecked : Qt::Checked);
        item->setData(untrackedRole, file.isUntracked);
        item->setToolTip(plainToolTip(file.path()));
    }
    m_filling = false;
    // An empty list has no first row and gives a hint of -1, so the font's height plus 4 serves as
    // the minimum.
    const int rowHeight = std::max(m_files->sizeHintForRow(0), QFontMetrics(Font::codeSmall()).height() + 4);
    const int rows = int(changes.size());
    // Three rows of 20 with a frame of 1 make 62, twelve rows would make 242 and are held at 180,
    // and an empty list keeps the height of one row.
    m_files->setFixedHeight(
        std::min(mostListHeight, std::max(1, rows) * rowHeight + 2 * m_files->frameWidth()));
    update();
}

// Leaves the rows alone, so it can run after a single tick or a change of working() without moving
// the list.
void StashChangesSheet::update() {
    const QList<FileChanges> files = chosen();
    m_summary->setText(summary(files, m_kept.isEmpty()));
    m_select->setText(m_kept.isEmpty() ? tr("Select None") : tr("Select All"));
    // Off with nothing ticked, as there would be nothing to stash, and off while the operation
    // runs, which the click handler relies on.
    m_stash->setEnabled(!working() && !files.isEmpty());
}

} // namespace corvask

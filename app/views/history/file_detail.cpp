/*
 * Builds the detail column of one file: a header with the path, a Changes and Blame switch and an
 * editor button, above a stack of two pages. The chosen tab lives in the HistoryModel: a segment
 * turned on writes it there, and the model's signal runs showTab, which sets segments and page
 * from it. A tab chosen elsewhere thus reaches the page the same way as a click. Opening the file
 * goes through m_openEditor, which a caller can replace.
 */
#include "app/views/history/file_detail.h"

#include "app/model/history_model.h"
#include "app/model/repository_pointer.h"
#include "app/model/review_operations.h"
#include "app/model/worktree_state.h"
#include "app/ui/symbols.h"
#include "app/ui/tokens.h"
#include "app/views/history/blame_list.h"
#include "app/views/history/file_commit_changes.h"
#include "app/views/history/path_text.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvask {

namespace {

constexpr int headerHeight = 36;

// The header's strip in the canvas colour with the hairline under it.
class FileDetailHeader : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Tokens::color(Color::canvas, this));
        painter.fillRect(QRect(0, height() - 1, width(), 1), Tokens::color(Color::hairline, this));
    }
};

// Only makes the button checkable; that one segment excludes the other comes from the button group
// in the constructor.
QToolButton* segment(const QString& text, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setCheckable(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

} // namespace

FileDetail::FileDetail(RepositoryState& model, HistoryModel& history, const QString& path, QWidget* parent)
    : QWidget(parent), m_model(model), m_history(history), m_path(path) {
    setObjectName(QStringLiteral("fileDetail"));
    // The opener tests this pointer at each call, so once the model is gone it does nothing.
    RepositoryPointer weakModel(&model);
    m_openEditor = [weakModel](const QUrl& file, int line) {
        if (weakModel) ReviewOperations::of(*weakModel).openInEditor(file, line);
    };

    auto* header = new FileDetailHeader(this);
    header->setFixedHeight(headerHeight);
    m_pathText = new PathText(header);
    m_pathText->setNameStyle(Color::inkSecondary, QFont::Medium);
    m_pathText->setPath(path);

    auto* switcher = new QWidget(header);
    switcher->setAccessibleName(tr("Show"));
    m_changes = segment(tr("Changes"), switcher);
    m_blame = segment(tr("Blame"), switcher);
    auto* group = new QButtonGroup(switcher);
    group->addButton(m_changes);
    group->addButton(m_blame);
    auto* switcherRow = new QHBoxLayout(switcher);
    switcherRow->setContentsMargins(0, 0, 0, 0);
    switcherRow->setSpacing(0);
    switcherRow->addWidget(m_changes);
    switcherRow->addWidget(m_blame);
    // The tab follows the segment's state, however it was chosen.
    connect(m_changes, &QToolButton::toggled, this, [this](bool on) {
        // A switch toggles both buttons, one off and one on; acting only on the one turned on
        // writes the tab once.
        if (on) m_history.setFileTab(HistoryModel::FileTab::changes);
    });
    connect(m_blame, &QToolButton::toggled, this, [this](bool on) {
        if (on) m_history.setFileTab(HistoryModel::FileTab::blame);
    });

    auto* editor = new QToolButton(header);
    editor->setObjectName(QStringLiteral("openFileInEditor"));
    editor->setAutoRaise(true);
    editor->setIcon(Symbols::icon(QStringLiteral("square.and.pencil"), Color::inkSecondary, editor));
    editor->setToolTip(tr("Open in editor"));
    editor->setAccessibleName(tr("Open in editor"));
    connect(editor, &QToolButton::clicked, this, &FileDetail::openInEditor);

    auto* headerRow = new QHBoxLayout(header);
    // The bottom margin of 1 keeps the children off the hairline, which is painted in the last of
    // the header's 36 pixel rows.
    headerRow->setContentsMargins(12, 0, 12, 1);
    headerRow->setSpacing(8);
    headerRow->addWidget(m_pathText, 1);
    headerRow->addSpacing(8);
    headerRow->addWidget(switcher);
    headerRow->addWidget(editor);

    auto* body = new QWidget(this);
    m_tabs = new QStackedLayout(body);
    m_commitChanges = new FileCommitChanges(model, history, body);
    m_blameList = new BlameList(history, path, body);
    m_tabs->addWidget(m_commitChanges);
    m_tabs->addWidget(m_blameList);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header);
    column->addWidget(body, 1);

    connect(&history, &HistoryModel::fileTabChanged, this, &FileDetail::showTab);
    showTab();
}

void FileDetail::showTab() {
    const bool blame = m_history.fileTab() == HistoryModel::FileTab::blame;
    // In an exclusive group the checked button cannot be unchecked directly. Going back to
    // Changes, this call is ignored and the next one, by checking m_changes, releases m_blame. The
    // toggled handler then sets the tab the model already has.
    m_blame->setChecked(blame);
    m_changes->setChecked(!blame);
    // The cast gives both branches one type, which the conditional needs.
    m_tabs->setCurrentWidget(blame ? static_cast<QWidget*>(m_blameList) : m_commitChanges);
}

void FileDetail::openInEditor() {
    // The file of the worktree the window shows, not of the repository's main folder.
    const QUrl file =
        QUrl::fromLocalFile(WorktreeState::of(m_model).selectedPath() + QLatin1Char('/') + m_path);
    // With /work/app as the selected worktree and src/main.cpp as the path, this opens
    // /work/app/src/main.cpp; the path has to be relative to the worktree's folder.
    m_openEditor(file, m_history.targetLine().value_or(1));
}

} // namespace corvask

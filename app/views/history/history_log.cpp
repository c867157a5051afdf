/*
 * Lays out the log column: toolbar, search field, commit list and key hints, with a file bar above
 * the search while one file's history is shown. The state lives in the HistoryModel: the controls
 * call it, and its change signals run showScope, showSearch and showFile, which read it again and
 * update the widgets. A query or target set elsewhere therefore shows up just like one entered
 * here. The make methods create the widgets the show methods write to, so they have to run first.
 * Apart from the widgets, sections() works out where the log divides at the base branch.
 */
#include "app/views/history/history_log.h"

#include "app/model/branch_state.h"
#include "app/model/history_model.h"
#include "app/model/history_operations.h"
#include "app/model/preferences.h"
#include "app/ui/caption_label.h"
#include "app/ui/elided_label.h"
#include "app/ui/field_well.h"
#include "app/ui/font.h"
#include "app/ui/hairline.h"
#include "app/ui/keycap.h"
#include "app/ui/spinner.h"
#include "app/ui/symbols.h"
#include "app/views/history/commit_list.h"
#include "app/views/history/file_scope_bar.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvask {

namespace {

using Target = HistoryModel::SearchTarget;

// "↑ ↓ move  ↩ review what changed since", with key caps.
class KeyHints : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QFont text = Font::style(TextStyle::caption2);
        painter.setFont(text);
        qreal x = 12;
        const qreal middle = height() / 2.0;
        auto cap = [&](const QString& keys) {
            const QSizeF size = Keycap::size(keys);
            Keycap::paint(&painter, QPointF(x, middle - size.height() / 2), keys, this);
            x += size.width() + 6;
            // Set again because Keycap::paint was handed the same painter, and words() has to draw
            // in the font it measures with.
            painter.setFont(text);
        };
        auto words = [&](const QString& words) {
            painter.setPen(Tokens::color(Color::inkTertiary, this));
            const QFontMetricsF metrics(text);
            // drawText takes the baseline, not the top. With a height of 30, a text height of 14
            // and an ascent of 11, the text's top is at 8 and its baseline at 19.
            painter.drawText(QPointF(x, middle - metrics.height() / 2 + metrics.ascent()), words);
            x += metrics.horizontalAdvance(words) + 6;
        };
        cap(QStringLiteral("\u2191"));
        cap(QStringLiteral("\u2193"));
        words(tr("move"));
        cap(QStringLiteral("\u21a9"));
        words(tr("review what changed since"));
    }
};

QToolButton* borderless(QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    return button;
}

} // namespace

HistoryLog::HistoryLog(RepositoryState& model, HistoryModel& history, QWidget* parent)
    : QWidget(parent), m_model(model), m_history(history) {
    setObjectName(QStringLiteral("historyLog"));
    setMinimumWidth(280);
    setMaximumWidth(560);

    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->addWidget(makeToolbar());
    m_column->addWidget(new Hairline(this));
    m_column->addWidget(makeSearch());
    m_list = new CommitList(&model, this);
    m_column->addWidget(m_list, 1);
    m_column->addWidget(new Hairline(this));
    m_column->addWidget(makeFooter());

    connect(&history, &HistoryModel::scopeChanged, this, &HistoryLog::showScope);
    connect(&BranchState::of(model), &BranchState::branchChanged, this, &HistoryLog::showScope);
    for (auto signal :
         {&HistoryModel::commitsChanged, &HistoryModel::hasMoreChanged, &HistoryModel::isLoadingChanged,
          &HistoryModel::queryChanged, &HistoryModel::searchTargetChanged})
        connect(&history, signal, this, &HistoryLog::showScope);
    // Both signals also run showScope above, because the count's wording depends on the search.
    connect(&history, &HistoryModel::queryChanged, this, &HistoryLog::showSearch);
    connect(&history, &HistoryModel::searchTargetChanged, this, &HistoryLog::showSearch);
    connect(&history, &HistoryModel::fileChanged, this, &HistoryLog::showFile);
    connect(&Preferences::shared(), &Preferences::historyShowsBranchesChanged, this, &HistoryLog::showScope);
    showScope();
    showSearch();
    showFile();
}

QWidget* HistoryLog::makeToolbar() {
    auto* bar = new QWidget(this);
    bar->setFixedHeight(36);
    m_toggle = borderless(bar);
    m_toggle->setObjectName(QStringLiteral("branchesToggle"));
    // The click only flips the preference; its change signal runs showScope, which updates the
    // button.
    connect(m_toggle, &QToolButton::clicked, this, [] {
        Preferences::shared().setHistoryShowsBranches(!Preferences::shared().historyShowsBranches());
    });
    QFont semibold = Font::style(TextStyle::callout);
    semibold.setWeight(QFont::DemiBold);
    // Cut when drawn, so a narrower column cuts it again.
    m_scope = new ElidedLabel(QString(), Color::ink, semibold, Qt::ElideMiddle, bar);
    m_scope->setObjectName(QStringLiteral("historyScope"));
    // An ignored width hint keeps a long branch name from widening the column; the label takes
    // what the other widgets leave and is cut to it.
    m_scope->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_spinner = new Spinner(12, bar);
    m_count = new CaptionLabel(QString(), bar);
    m_count->setObjectName(QStringLiteral("historyCount"));
    m_count->setWordWrap(false);
    m_count->setColor(Color::inkTertiary);
    m_actions = borderless(bar);
    m_actions->setObjectName(QStringLiteral("repositoryActions"));
    m_actions->setIcon(Symbols::icon(QStringLiteral("ellipsis"), Color::inkSecondary, m_actions));
    m_actions->setAccessibleName(tr("More repository actions"));
    m_actions->setPopupMode(QToolButton::InstantPopup);
    m_actions->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    auto* menu = new QMenu(m_actions);
    menu->setToolTipsVisible(true);
    m_actions->setMenu(menu);
    connect(menu, &QMenu::aboutToShow, this, &HistoryLog::fillActions);
    fillActions();

    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(6);
    row->addWidget(m_toggle);
    row->addWidget(m_scope, 1);
    row->addSpacing(8);
    row->addWidget(m_spinner);
    row->addWidget(m_count);
    row->addWidget(m_actions);
    return bar;
}

// Runs again whenever the menu is about to show, so the LFS entry follows the repository's current
// state. Clearing deletes the actions the menu owns.
void HistoryLog::fillActions() {
    QMenu* menu = m_actions->menu();
    menu->clear();
    menu->addAction(tr("Remotes\u2026"), this, [this] { m_history.setSheet(BranchSheet::remotes()); });
    QAction* reflog =
        menu->addAction(tr("Reflog\u2026"), this, [this] { m_history.setSheet(BranchSheet::reflog()); });
    reflog->setToolTip(tr("Where HEAD has been, to get back a commit a reset or rebase left behind"));
    menu->addAction(tr("Submodules\u2026"), this, [this] { m_history.setSheet(BranchSheet::submodules()); });
    // An entry added below this line would show only in repositories that use LFS.
    if (!BranchState::of(m_model).usesLFS()) return;
    QAction* lfs = menu->addAction(tr("Pull LFS Files"), this, [this] {
        // The model reports the outcome; nothing waits for the pull here.
        QCoro::Task<> pulling = HistoryOperations::of(m_model).pullLFS();
    });
    lfs->setToolTip(tr("Download the files kept in Git LFS in place of their pointers"));
}

QWidget* HistoryLog::makeSearch() {
    auto* outer = new QWidget(this);
    auto* well = new FieldWell(outer);
    well->setFixedHeight(28);
    m_target = borderless(well);
    m_target->setObjectName(QStringLiteral("searchTarget"));
    m_target->setToolTip(tr("Choose what the search looks at"));
    m_target->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(m_target);
    menu->addSection(tr("Search"));
    auto* group = new QActionGroup(menu);
    for (const auto& [target, title] :
         {std::pair(Target::commits, tr("Messages, Authors, Hashes, and Paths")),
          std::pair(Target::code, tr("Code Added or Removed"))}) {
        QAction* action = menu->addAction(title);
        action->setCheckable(true);
        action->setData(int(target));
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, target] { m_history.setSearchTarget(target); });
    }
    // The marks are set from the model at each opening, so a target changed elsewhere shows too.
    // setChecked emits toggled, not triggered, so marking an entry does not set the target again.
    // The section title is not checkable and is passed over.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        for (QAction* action : menu->actions())
            if (action->isCheckable())
                action->setChecked(action->data().toInt() == int(m_history.searchTarget()));
    });
    m_target->setMenu(menu);

    m_search = new QLineEdit(well);
    m_search->setObjectName(QStringLiteral("historySearch"));
    m_search->setFrame(false);
    m_search->setFont(Font::style(TextStyle::callout));
    QPalette clear = m_search->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    m_search->setPalette(clear);
    m_search->installEventFilter(this);
    // textEdited comes only from the user's edits, not from setText, so the text showSearch writes
    // starts no new search.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) { m_history.search(text); });

    m_clear = new QToolButton(well);
    m_clear->setObjectName(QStringLiteral("clearSearch"));
    m_clear->setAutoRaise(true);
    m_clear->setIcon(Symbols::icon(QStringLiteral("xmark.circle.fill"), Color::inkTertiary, m_clear));
    m_clear->setAccessibleName(tr("Clear search"));
    // The field itself is emptied by showSearch when the model reports the new query.
    connect(m_clear, &QToolButton::clicked, this, [this] { m_history.search(QString()); });

    auto* row = new QHBoxLayout(well);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(6);
    row->addWidget(m_target);
    row->addWidget(m_search, 1);
    row->addWidget(m_clear);
    auto* margins = new QVBoxLayout(outer);
    margins->setContentsMargins(8, 8, 8, 4);
    margins->addWidget(well);
    return outer;
}

QWidget* HistoryLog::makeFooter() {
    auto* footer = new KeyHints(this);
    footer->setFixedHeight(30);
    return footer;
}

// Splits the log where the base begins: k counts the leading commits not in it. With five commits,
// the first two not in the base, the parts run from 0 to 2 and from 2 to 5, the end not included.
// This needs the HEAD scope, a base and a non-empty set, and neither a search nor a file;
// otherwise the whole log is one untitled part.
QList<HistoryLog::LogSection> HistoryLog::sections(const HistoryModel& history) {
    const CommitLog& commits = history.commits();
    const qsizetype n = commits.size();
    const QList<LogSection> plain{{QString(), 0, n, false}};
    const QSet<QString>& notInBase = history.notInBase();
    if (history.scope().kind() != HistoryModel::Scope::Kind::head || history.isSearching() ||
        history.file() || !history.base() || notInBase.isEmpty())
        return plain;
    qsizetype k = 0;
    // If the first and third of five commits are not in the base, k stops at 1, the set holds one
    // more, and the scan below finds it at index 2, so the log stays whole. Hashes in the set that
    // the list does not hold are not found there and do not prevent the split.
    while (k < n && notInBase.contains(commits.hash(k)))
        ++k;
    // When every commit not in the base is among the leading ones, none can follow them.
    if (notInBase.size() > k)
        for (qsizetype i = k; i < n; ++i)
            if (notInBase.contains(commits.hash(i))) return plain;
    const QString& base = *history.base();
    QList<LogSection> split;
    // The two-argument form of arg fills both places in one pass, so a base name containing %2 is
    // left as it is. The number counts listed commits only, since k stops at the end of the list.
    if (k > 0)
        split.append({QStringLiteral("Not in %1 \u00b7 %2").arg(base, QString::number(k)), 0, k, false});
    // Left out when all listed commits are missing from the base; an empty log gets no part from
    // either test.
    if (n > k) split.append({base, k, n, true});
    return split;
}

bool HistoryLog::listFocused() const {
    return m_list->hasFocus();
}

QString HistoryLog::scopeTitle() const {
    const HistoryScope& scope = m_history.scope();
    switch (scope.kind()) {
    case HistoryScope::Kind::branch:
        return scope.name();
    case HistoryScope::Kind::head:
        return BranchState::of(m_model).branch().value_or(tr("Detached HEAD"));
    case HistoryScope::Kind::all:
        return tr("All branches");
    }
    return {};
}

// Without a search, 200 commits with more to load read "200+ commits", and an empty log that is
// not being read "0 commits". Matches never get the plus sign.
QString HistoryLog::countText() const {
    const qsizetype count = m_history.commits().size();
    // An emptied log being read again (a file's history opening) has no count to tell yet, nor has
    // the former list while a search, changed or ended, is read.
    if ((count == 0 && m_history.isLoading()) || !m_history.listAnswersSearch()) return {};
    if (m_history.isSearching()) return count == 1 ? tr("1 match") : tr("%1 matches").arg(count);
    // A file's commits come in while git walks on, so more may follow the ones listed.
    const bool more = m_history.hasMore() || (m_history.file() && m_history.isLoading());
    // One commit with more to come falls through to "1+ commits".
    if (count == 1 && !more) return tr("1 commit");
    return tr("%1%2 commits").arg(count).arg(more ? QStringLiteral("+") : QString());
}

// Reads the model and the preferences and sets neither, so it does not itself raise the signals
// that run it.
void HistoryLog::showScope() {
    // Every page read lands here: the icon is made (and later drawn) again only when it changes.
    const bool shows = Preferences::shared().historyShowsBranches();
    if (m_toggleShows != shows) {
        m_toggleShows = shows;
        m_toggle->setIcon(
            Symbols::icon(shows ? QStringLiteral("sidebar.left.fill") : QStringLiteral("sidebar.left"),
                          Color::inkSecondary, m_toggle));
        m_toggle->setToolTip(shows ? tr("Hide the branches") : tr("Show the branches"));
    }
    m_scope->setText(scopeTitle());
    m_spinner->setVisible(m_history.isLoading());
    m_count->setText(countText());
}

void HistoryLog::showSearch() {
    const bool code = m_history.searchTarget() == Target::code;
    const int side = QFontMetrics(Font::style(TextStyle::caption)).height();
    m_target->setIcon(Symbols::icon(code ? QStringLiteral("chevron.left.forwardslash.chevron.right")
                                         : QStringLiteral("magnifyingglass"),
                                    Color::inkTertiary, m_target));
    m_target->setIconSize({side, side});
    m_search->setPlaceholderText(code ? tr("Code added or removed") : tr("Message, author, hash, or path"));
    // setText moves the cursor to the end, so it is called only when the two differ; otherwise an
    // edit in the middle of the query would lose its place.
    if (m_search->text() != m_history.query()) m_search->setText(m_history.query());
    m_clear->setVisible(!m_history.query().isEmpty());
}

void HistoryLog::showFile() {
    const std::optional<QString>& file = m_history.file();
    if (!file) {
        // exchange clears the pointer, so the next file makes a new bar instead of writing to the
        // deleted one. With no bar there is only a null to delete, which does nothing.
        delete std::exchange(m_fileBar, nullptr);
        return;
    }
    if (m_fileBar) return m_fileBar->setPath(*file);
    m_fileBar = new FileScopeBar(m_history, *file, this);
    // Index 2 comes after the toolbar at 0 and its hairline at 1, so the bar sits above the search
    // field. A widget added ahead of the search in the constructor shifts this number.
    m_column->insertWidget(2, m_fileBar);
}

void HistoryLog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The arrow keys work at once.
    m_list->setFocus(Qt::OtherFocusReason);
}

void HistoryLog::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Tokens::color(Color::canvas, this));
}

bool HistoryLog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_search && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down) {
        // Down in the search field leads into the list: it gets the focus and the selection
        // advances by one. Returning true keeps the key from the field, while other keys still
        // reach it.
        m_list->setFocus();
        m_history.moveSelection(1);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace corvask

/*
 * Lays out a repository's window, a bisect bar above a splitter of sessions, history, sidebar and
 * review, and shows the columns that RepositoryWindowLayout picks for the model's state. Model
 * signals lead to updateFromModel() or updateTitle(), which read that state again. The first
 * showing fits the window to the screen, adds the repository to the recent ones and starts the
 * model, unless takeStartedModel() was called before. Closing stores the window's place under its
 * root, and takeKeptPlace() brings it back.
 */
#include "app/shell/repository_window.h"

#include "app/model/history_state.h"
#include "app/model/key_window_observer.h"
#include "app/model/preferences.h"
#include "app/model/recent_repositories.h"
#include "app/model/repository_model.h"
#include "app/model/review_state.h"
#include "app/model/window_opener.h"
#include "app/model/window_presentation.h"
#include "app/model/worktree_state.h"
#include "app/sessions/session_store.h"
#include "app/sessions/sessions_panel.h"
#include "app/shell/application_menus.h"
#include "app/shell/permission_bar.h"
#include "app/shell/review_width_keeper.h"
#include "app/shell/window_host.h"
#include "app/shell/window_place.h"
#include "app/ui/font.h"
#include "app/ui/hairline_splitter.h"
#include "app/ui/token_panel.h"
#include "app/ui/tokens.h"
#include "app/views/history/history_view.h"
#include "app/views/review/diff_area.h"
#include "app/views/review/diff_find_bar.h"
#include "app/views/review/review_header.h"
#include "app/views/sheets/bisect_bar.h"
#include "app/views/sidebar/sidebar.h"
#include "kit/history/bisect_status.h"

#include <QApplication>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace corvask {

RepositoryWindow::RepositoryWindow(const QString& root, RepositoryModel* model, WindowHost* host,
                                   QWidget* parent)
    : QMainWindow(parent), m_root(root), m_model(model), m_host(host) {
    // Closing deletes the window, so a pointer kept to it elsewhere must be a guarded one.
    setAttribute(Qt::WA_DeleteOnClose);
    // Remembered so that keepWithinScreen() can tell whether the window still has the size given
    // here.
    m_openingSize = openingSize();
    resize(m_openingSize);

    auto* content = new QWidget(this);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    m_bisect = new BisectBar(*model, content);
    stack->addWidget(m_bisect);

    // Painted handles: a style sheet here would restyle every widget in the window.
    m_split = new HairlineSplitter(Qt::Horizontal, content);
    // The sessions and the history are as narrow as what they show at its least allows, so the
    // window is too: a column squeezed below that would be drawn over its neighbour.
    m_sessions = new SessionsPanel(*model, SessionStore::of(*model), m_split);
    m_history = new HistoryView(*model, m_split);
    m_sidebar = new Sidebar(model, m_split);
    m_sidebar->setMinimumWidth(240);
    m_sidebar->setMaximumWidth(440);
    m_review = buildReviewColumn();
    m_split->addWidget(m_sessions);
    m_split->addWidget(m_history);
    m_split->addWidget(m_sidebar);
    m_split->addWidget(m_review);
    // The sessions and the sidebar keep their widths, the ones given here or dragged; the review or
    // the history takes the rest, and gets back whatever a closing column leaves.
    m_split->setSizes({RepositoryWindowLayout::preferredSessionsWidth(width()), 640,
                       ReviewWidthKeeper::idealSidebarWidth, 640});
    m_split->setStretchFactor(0, 0);
    m_split->setStretchFactor(1, 1);
    m_split->setStretchFactor(2, 0);
    m_split->setStretchFactor(3, 1);
    stack->addWidget(m_split, 1);
    setCentralWidget(content);

    buildMenus();
    buildChrome();
    new KeyWindowObserver(this, model);
    connect(&ReviewState::of(*model), &ReviewState::isReviewingChanged, this,
            &RepositoryWindow::updateFromModel);
    connect(&HistoryState::of(*model), &HistoryState::bisectChanged, this,
            &RepositoryWindow::updateFromModel);
    for (auto changed : {&WindowPresentation::hidesTerminalChanged, &WindowPresentation::showsHistoryChanged,
                         &WindowPresentation::isFindingInDiffChanged})
        connect(WindowPresentation::of(*model), changed, this, &RepositoryWindow::updateFromModel);
    connect(&WorktreeState::of(*model), &WorktreeState::worktreesChanged, this,
            &RepositoryWindow::updateTitle);
    connect(&WorktreeState::of(*model), &WorktreeState::selectedPathChanged, this,
            &RepositoryWindow::updateTitle);
    // The signals tell of later changes, so what the model already holds is applied once by hand.
    updateFromModel();
    updateTitle();
}

RepositoryModel* RepositoryWindow::model() const {
    return m_model;
}

// The screen caps the default size, but the least size the content needs wins over the screen. If
// the allowance were 40, a screen with 800 free would leave 760 for the height. Without a screen
// the default stands.
QSize RepositoryWindow::openingSize() const {
    QSize size = defaultSize;
    const QScreen* on = screen();
    if (!on) return size;
    // The frame is not known before the window shows: leave room for a title bar.
    const QSize available = on->availableGeometry().size() - QSize(0, frameAllowance);
    return size.boundedTo(available.expandedTo(minimumSizeHint()));
}

// Needs m_split as the parent, so the splitter must be made first. The diff has the stretch and
// takes the height that the bars above it leave; the find bar stays hidden until updateFromModel()
// shows it.
QWidget* RepositoryWindow::buildReviewColumn() {
    auto* column = new TokenPanel(Color::raised, 0, m_split);
    column->setObjectName(QStringLiteral("reviewColumn"));
    column->setMinimumWidth(420);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    m_permissionBar = new PermissionBar(m_model, column);
    stack->addWidget(m_permissionBar);
    stack->addWidget(new ReviewHeader(m_model, column));
    m_findBar = new DiffFindBar(m_model, column);
    m_findBar->hide();
    stack->addWidget(m_findBar);
    auto* hairline = new TokenPanel(Color::hairline, 0, column);
    hairline->setFixedHeight(1);
    stack->addWidget(hairline);
    m_diffArea = new DiffArea(m_model, column);
    stack->addWidget(m_diffArea, 1);
    return column;
}

void RepositoryWindow::buildMenus() {
    ApplicationMenus::build(menuBar(), this);
}

// Asks isHidden() rather than isVisible(), which would be false for each column until the window
// itself is shown.
RepositoryWindowLayout::Columns RepositoryWindow::shownColumns() const {
    return {!m_sessions->isHidden(), !m_history->isHidden(), !m_sidebar->isHidden(), !m_review->isHidden()};
}

QString RepositoryWindow::subtitle() const {
    return RepositoryWindowLayout::subtitle(WorktreeState::of(*m_model).worktrees(),
                                            WorktreeState::of(*m_model).selectedPath());
}

void RepositoryWindow::updateFromModel() {
    const RepositoryWindowLayout::Columns shown = RepositoryWindowLayout::columns(
        ReviewState::of(*m_model).isReviewing(), WindowPresentation::of(*m_model)->hidesTerminal(),
        WindowPresentation::of(*m_model)->showsHistory());
    // Must be read before the columns are set: once the history is shown, its coming can no longer
    // be told from its having been there.
    const bool historyComing = shown.history && m_history->isHidden();
    m_sessions->setVisible(shown.sessions);
    m_history->setVisible(shown.history);
    m_sidebar->setVisible(shown.sidebar);
    m_review->setVisible(shown.review);
    m_bisect->setVisible(HistoryState::of(*m_model).bisect().has_value());
    m_findBar->setVisible(WindowPresentation::of(*m_model)->isFindingInDiff());
    // The history beside the sessions takes the width its log's subjects need, as far as the
    // sessions' least width allows; once the split has laid the pane out.
    if (historyComing && shown.sessions)
        QTimer::singleShot(0, this, [this] {
            // The event loop has run since this was queued, so the columns may have changed again
            // and are checked anew.
            auto* history = qobject_cast<HistoryView*>(m_history);
            QList<int> sizes = m_split->sizes();
            if (!history || m_sessions->isHidden() || history->isHidden() || sizes.size() < 2) return;
            // Just these two columns trade width; the others keep theirs. With sessions 700,
            // history 500, a preferred 800 and a least sessions width of 300, wanted is min(800,
            // 900) = 800, and the sizes become 400 and 800. A preferred 1000 would stop at 900.
            const int total = sizes.at(0) + sizes.at(1);
            const int wanted =
                std::min(history->preferredWidth(), total - m_sessions->minimumSizeHint().width());
            // A history already wide enough is not narrowed.
            if (wanted <= sizes.at(1)) return;
            sizes[0] = total - wanted;
            sizes[1] = wanted;
            m_split->setSizes(sizes);
        });
}

void RepositoryWindow::updateTitle() {
    setWindowTitle(RepositoryWindowLayout::windowTitle(RepositoryWindowLayout::title(m_root), subtitle()));
}

// A window can be shown more than once. The host captures the window's actions at each showing;
// what follows the flag is done at the first.
void RepositoryWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (m_host) m_host->captureWindowActions();
    if (m_shownOnce) return;
    m_shownOnce = true;
    keepWithinScreen();
    RecentRepositories::shared().add(QUrl::fromLocalFile(m_root));
    // exchange() sets the flag and gives back its old value, so start() runs at most once from
    // here and is skipped for a model that came already started.
    if (!std::exchange(m_modelStarted, true)) m_model->start();
}

// Has to be called before the first showing, which otherwise starts the model itself.
void RepositoryWindow::takeStartedModel() {
    m_modelStarted = true;
}

void RepositoryWindow::closeEvent(QCloseEvent* event) {
    keepPlace();
    QMainWindow::closeEvent(event);
}

// normalGeometry() is the place a maximised window returns to; geometry() would store the full
// screen as its ordinary size.
void RepositoryWindow::keepPlace() const {
    Preferences::shared().setWindowGeometry(m_root, WindowPlace{normalGeometry(), isMaximized()}.data());
}

// The screens may differ from those at the last close, so the kept place is fitted to the ones
// present now. With nothing kept, the opening size stays.
void RepositoryWindow::takeKeptPlace() {
    const std::optional<WindowPlace> kept =
        WindowPlace::fromData(Preferences::shared().windowGeometry(m_root));
    if (!kept) return;
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    setGeometry(kept->fitted(screens, frameAllowance, minimumSizeHint()));
    // Added to the states already set, and after the geometry, so that leaving the maximised state
    // returns to the kept place.
    if (kept->maximised) setWindowState(QWidget::windowState() | Qt::WindowMaximized);
}

// Leaves a window alone whose size is no longer the opening one, such as one resized by a kept
// place.
void RepositoryWindow::keepWithinScreen() {
    const QScreen* on = screen();
    if (!on || size() != m_openingSize) return;
    const QRect available = on->availableGeometry();
    const QRect frame = frameGeometry();
    if (available.contains(frame)) return;
    // The frame is known now: the whole window, the commit box at its foot included, goes on screen.
    const QSize margins = frame.size() - size();
    const QRect placed = WindowPlace{frame}.fitted({available}, 0, minimumSizeHint() + margins);
    // resize() sets the size without the frame and move() places the frame's corner, so the
    // margins come off the size alone. With a window of 800 in a frame of 830 they are 30; a frame
    // fitted to 810 gives a window of 780.
    resize(placed.size() - margins);
    move(placed.topLeft());
}

} // namespace corvask

/*
 * Lets the user type a search for the diff and step between the files that match. The text lives
 * in the window's presentation state: typing writes it there, its change signal calls refresh(),
 * and refresh() brings the field, the count and the arrows in line with it. New repository changes
 * also call refresh(), since the number of matching files may differ. Stepping and closing only
 * pass a request to the model; the bar does not hide itself.
 */
#include "app/views/review/diff_find_bar.h"

#include "app/model/changes_state.h"
#include "app/model/review_operations.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "app/ui/font.h"
#include "app/ui/symbol_button.h"
#include "app/ui/symbols.h"
#include "app/ui/tokens.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace corvask {

namespace {

QToolButton* arrow(const QString& symbol, const QString& name, const QString& help, QWidget* parent) {
    auto* button = new SymbolButton(symbol, 12, Color::inkSecondary, parent);
    button->setAccessibleName(name);
    button->setToolTip(help);
    return button;
}

} // namespace

// The model must not be null here, as it is dereferenced while the connections are made. The
// handlers test m_model each time because they run later, when the pointer may be empty.
DiffFindBar::DiffFindBar(RepositoryState* model, QWidget* parent) : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("DiffFindBar"));
    setFont(Font::style(TextStyle::callout));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 6, 14, 6);
    row->setSpacing(8);

    m_symbol = new QLabel(this);
    row->addWidget(m_symbol);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("findInDiff"));
    m_field->setPlaceholderText(QStringLiteral("Find in diff"));
    m_field->setAccessibleName(QStringLiteral("Find in diff"));
    m_field->setFrame(false);
    m_field->setFont(Font::style(TextStyle::callout));
    m_field->installEventFilter(this);
    row->addWidget(m_field, 1);

    m_count = new QLabel(this);
    m_count->setTextFormat(Qt::PlainText);
    m_count->setFont(Font::style(TextStyle::caption));
    row->addWidget(m_count);
    m_previous = arrow(QStringLiteral("chevron.up"), QStringLiteral("Previous match"),
                       QStringLiteral("Previous file with a match"), this);
    row->addWidget(m_previous);
    m_next = arrow(QStringLiteral("chevron.down"), QStringLiteral("Next match"),
                   QStringLiteral("Next file with a match (Return)"), this);
    row->addWidget(m_next);
    m_done = new QPushButton(QStringLiteral("Done"), this);
    m_done->setFlat(true);
    m_done->setFont(Font::style(TextStyle::callout));
    m_done->setAccessibleName(QStringLiteral("Done"));
    row->addWidget(m_done);

    m_field->setText(WindowPresentation::of(*model)->diffQuery());
    // textEdited, unlike textChanged, stays silent when refresh() calls setText, so the model's
    // own text is not written back to it.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_model) WindowPresentation::of(*m_model)->setDiffQuery(text);
    });
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        if (m_model) ReviewOperations::of(*m_model).focusAdjacentMatch(1);
    });
    connect(m_previous, &QToolButton::clicked, this, [this] {
        if (m_model) ReviewOperations::of(*m_model).focusAdjacentMatch(-1);
    });
    connect(m_next, &QToolButton::clicked, this, [this] {
        if (m_model) ReviewOperations::of(*m_model).focusAdjacentMatch(1);
    });
    connect(m_done, &QPushButton::clicked, this, [this] {
        if (m_model) WindowPresentation::of(*m_model)->setIsFindingInDiff(false);
    });
    connect(WindowPresentation::of(*model), &WindowPresentation::diffQueryChanged, this,
            &DiffFindBar::refresh);
    connect(&ChangesState::of(*model), &ChangesState::changesChanged, this, &DiffFindBar::refresh);
    applyColors();
    refresh();
}

QString DiffFindBar::countText(qsizetype files) {
    if (files == 0) return QStringLiteral("No match");
    if (files == 1) return QStringLiteral("1 file");
    return QStringLiteral("%1 files").arg(files);
}

void DiffFindBar::refresh() {
    if (!m_model) return;
    const QString& query = WindowPresentation::of(*m_model)->diffQuery();
    // Setting the same text again would move the cursor to the end while the user types in the
    // middle of the query.
    if (m_field->text() != query) m_field->setText(query);
    const bool searching = !query.isEmpty();
    m_count->setVisible(searching);
    m_previous->setVisible(searching);
    m_next->setVisible(searching);
    // Without a query the count and the arrows are hidden, so the matches are not asked for.
    if (!searching) return;
    const qsizetype files = ReviewState::of(*m_model).diffMatches().size();
    m_count->setText(countText(files));
    m_previous->setEnabled(files > 0);
    m_next->setEnabled(files > 0);
}

void DiffFindBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The query or the changes may differ from when the bar was last seen, so it is brought up to
    // date before the user types.
    refresh();
    // After the show, so the window's own focus handling of the same turn does not win.
    QTimer::singleShot(0, m_field, [field = m_field] { field->setFocus(Qt::ShortcutFocusReason); });
}

// The filter sits on the field, which has the focus while the user types. Returning true for
// Escape ends the key there, so neither the field nor the widgets around it act on it as well.
bool DiffFindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        if (m_model) WindowPresentation::of(*m_model)->setIsFindingInDiff(false);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void DiffFindBar::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Tokens::color(Color::canvas, this));
}

void DiffFindBar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyColors();
}

// Runs at construction and after each palette change, because the symbol's colour is fixed in its
// pixmap and the two child palettes hold colours of their own. The symbol is as tall as a line of
// the callout font, to match the text beside it.
void DiffFindBar::applyColors() {
    const int size = QFontMetrics(Font::style(TextStyle::callout)).height();
    m_symbol->setPixmap(Symbols::pixmap(QStringLiteral("magnifyingglass"),
                                        Tokens::color(Color::inkTertiary, this), size, devicePixelRatioF()));
    QPalette muted = m_count->palette();
    muted.setColor(QPalette::WindowText, Tokens::color(Color::inkTertiary, this));
    if (muted != m_count->palette()) m_count->setPalette(muted);
    QPalette field = m_field->palette();
    // A transparent base lets the canvas colour filled in by paintEvent() show through the field.
    field.setBrush(QPalette::Base, Qt::transparent);
    if (field != m_field->palette()) m_field->setPalette(field);
}

} // namespace corvask

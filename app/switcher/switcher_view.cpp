/*
 * Builds the switcher's card and keeps its list, empty text and footer in step with the query.
 * Each text change drops the selection and runs `rebuild`, which computes the rows anew from the
 * sessions and folders handed in at construction, resizes the card and ends in `selectionChanged`.
 * Arrow keys and hovering go through `setSelected`, while Return, clicks and the new-session chord
 * leave through the actions. `m_selected` may be unset or name a row that is not listed, so the
 * current row is asked of `current`, which falls back to the first.
 */
#include "app/switcher/switcher_view.h"

#include "app/switcher/backdrop.h"
#include "app/switcher/switcher_footer.h"
#include "app/switcher/switcher_keys.h"
#include "app/switcher/switcher_list.h"
#include "app/ui/caption_label.h"
#include "app/ui/font.h"
#include "app/ui/hairline.h"
#include "app/ui/symbols.h"
#include "app/ui/tokens.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace corvask {

namespace {

// The magnifying glass before the search field.
class SearchMark : public QWidget {
  public:
    explicit SearchMark(QWidget* parent) : QWidget(parent) { setFixedSize(16, 16); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        Symbols::paint(&painter, QRectF(rect()), QStringLiteral("magnifyingglass"),
                       Tokens::color(Color::inkTertiary, this));
    }
};

} // namespace

// Members are initialised in the order of their declaration: `m_card` has to exist before the
// backdrop takes it as its parent, and `m_empty` before its two captions. The field, list, empty
// area and footer start without a parent and get one from the layouts below. `keys` is kept as a
// reference, so it must still exist whenever the view is shown.
SwitcherView::SwitcherView(QList<SwitcherSession> sessions, QList<QUrl> recents,
                           std::optional<QString> hotKey, Actions actions, SwitcherKeys& keys, int margin,
                           QWidget* parent)
    : QWidget(parent), m_sessions(std::move(sessions)), m_recents(std::move(recents)),
      m_actions(std::move(actions)), m_keys(keys), m_margin(margin), m_card(new QWidget(this)),
      m_backdrop(new Backdrop(m_card)), m_field(new QLineEdit), m_list(new SwitcherList),
      m_empty(new QWidget), m_emptyTitle(new CaptionLabel({}, m_empty)),
      m_emptyHint(new CaptionLabel({}, m_empty)), m_footer(new SwitcherFooter) {
    setObjectName(QStringLiteral("switcherView"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_card->setObjectName(QStringLiteral("switcherCard"));
    m_card->setFixedWidth(cardWidth);
    // The backdrop is outside the card's layout: it is put beneath its siblings here, and
    // `rebuild` gives it its size.
    m_backdrop->lower();

    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(20, 0, 20, 0);
    searchRow->setSpacing(12);
    searchRow->addWidget(new SearchMark(m_card));
    m_field->setObjectName(QStringLiteral("switcherQuery"));
    m_field->setPlaceholderText(tr("Search agents and repositories"));
    m_field->setFont(Font::sized(16));
    m_field->setFrame(false);
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    // A see-through base lets the backdrop show behind the typed text.
    QPalette clear = m_field->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(clear);
    // The field holds the focus, so the arrow keys and Escape have to be caught before it handles
    // them.
    m_field->installEventFilter(this);
    searchRow->addWidget(m_field, 1);
    auto* search = new QWidget;
    search->setFixedHeight(searchHeight);
    // Installing the layout makes `search` the parent of the mark and the field.
    search->setLayout(searchRow);

    m_emptyTitle->setFont(Font::sized(13, QFont::Medium));
    m_emptyHint->setFont(Font::sized(12));
    m_emptyTitle->setColor(Color::inkSecondary);
    m_emptyHint->setColor(Color::inkTertiary);
    for (QLabel* label : {static_cast<QLabel*>(m_emptyTitle), static_cast<QLabel*>(m_emptyHint)}) {
        label->setTextFormat(Qt::PlainText); // the query is shown as typed
        label->setAlignment(Qt::AlignHCenter);
    }
    auto* emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->setContentsMargins(16, 0, 16, 0);
    emptyColumn->setSpacing(4);
    emptyColumn->addStretch();
    emptyColumn->addWidget(m_emptyTitle);
    emptyColumn->addWidget(m_emptyHint);
    emptyColumn->addStretch();
    m_empty->setFixedHeight(emptyHeight);

    auto* column = new QVBoxLayout(m_card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(search);
    column->addWidget(new Hairline(m_card));
    column->addWidget(m_list);
    column->addWidget(m_empty);
    column->addWidget(new Hairline(m_card));
    column->addWidget(m_footer);
    m_footer->setHotKey(hotKey);

    connect(m_field, &QLineEdit::textChanged, this, [this] {
        // A new query starts from its first row.
        m_selected.reset();
        // The selection was cleared directly because `setSelected` would first announce a row of
        // the old list; this call announces the new one.
        rebuild();
    });
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        // Without rows there is no current target, and Return does nothing.
        if (const auto target = current(); target && m_actions.choose) m_actions.choose(*target);
    });
    connect(m_list, &SwitcherList::hovered, this, [this](const Target& target) { setSelected(target); });
    connect(m_list, &SwitcherList::chosen, this, [this](const Target& target) {
        if (m_actions.choose) m_actions.choose(target);
    });
    // Fills the list for the empty query and gives the card its height before the first showing.
    rebuild();
}

QString SwitcherView::query() const {
    return m_field->text();
}

// The rows are replaced first, because `cardHeight` and `selectionChanged` both read `m_rows`.
void SwitcherView::rebuild() {
    m_rows = rows(m_sessions, m_recents, query(), QDateTime::currentDateTime());
    const bool none = m_rows.isEmpty();
    m_list->setVisible(!none);
    m_empty->setVisible(none);
    if (none) {
        m_emptyTitle->setText(query().isEmpty() ? tr("No agents running")
                                                : tr("No results for \u201c%1\u201d").arg(query()));
        m_emptyHint->setText(query().isEmpty() ? tr("Open a repository to start one.")
                                               : tr("Try a repository, branch, or conversation name."));
    }
    m_list->setRows(m_rows);
    m_card->setFixedHeight(cardHeight());
    m_card->move(m_margin, m_margin);
    m_backdrop->setGeometry(m_card->rect());
    selectionChanged();
    // The shadow is painted by this widget around the card's geometry, so it has to be redrawn
    // when the card changes height.
    update();
}

// The two single pixels are the hairlines above and below the rows. Without rows the sum is 56 + 1
// + 88 + 1 and the footer; a widget added to the card's column has to be added here too, as the
// card's height is fixed to this value.
int SwitcherView::cardHeight() const {
    return searchHeight + 1 + (m_rows.isEmpty() ? emptyHeight : SwitcherList::estimatedHeight(m_rows)) + 1 +
           SwitcherFooter::barHeight;
}

QStringList SwitcherView::emptyTexts() const {
    if (!m_rows.isEmpty()) return {};
    return {m_emptyTitle->text(), m_emptyHint->text()};
}

std::optional<SwitcherView::Target> SwitcherView::current() const {
    if (m_selected)
        for (const SwitcherRow& row : m_rows)
            if (row.target == *m_selected) return m_selected;
    if (m_rows.isEmpty()) return std::nullopt;
    return m_rows.first().target;
}

void SwitcherView::setSelected(const std::optional<Target>& selected) {
    // Moving the pointer within one row reports the same target again; stopping here saves the
    // update and the scrolling.
    if (selected == m_selected) return;
    m_selected = selected;
    selectionChanged();
    if (m_selected) m_list->scrollTo(*m_selected);
}

// Tells list and footer about the current row. The footer gets the whole row, or nothing when no
// row is left.
void SwitcherView::selectionChanged() {
    const std::optional<Target> now = current();
    m_list->setCurrent(now);
    std::optional<SwitcherRow> row;
    for (const SwitcherRow& each : m_rows)
        if (now && each.target == *now) row = each;
    m_footer->setCurrentRow(row);
}

// Steps from the current row, so with nothing selected the first Down goes to the second row. In a
// list of three, Up on the first gives index -1, which is bounded to 0, and Down on the last gives
// 3, bounded to 2.
void SwitcherView::moveSelection(int step) {
    if (m_rows.isEmpty()) return;
    // Has a value here, since `current` returns nothing only for an empty list.
    const std::optional<Target> now = current();
    int index = 0;
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].target == *now) {
            index = i;
            break;
        }
    setSelected(m_rows[qBound(0, index + step, int(m_rows.size()) - 1)].target);
}

void SwitcherView::commandReturn() {
    // Read again now: the query may have changed since the rows were drawn.
    const QList<SwitcherRow> fresh = rows(m_sessions, m_recents, query(), QDateTime::currentDateTime());
    std::optional<Target> target;
    if (m_selected)
        for (const SwitcherRow& row : fresh)
            if (row.target == *m_selected) target = m_selected;
    // A selection that the fresh rows no longer hold gives way to their first row, the same rule
    // as in `current`.
    if (!target && !fresh.isEmpty()) target = fresh.first().target;
    if (target && m_actions.startSession) m_actions.startSession(*target);
}

bool SwitcherView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Down:
            moveSelection(1);
            // Returning true keeps the key from the field; the keys not named here go on to it, so
            // typing and Return still work.
            return true;
        case Qt::Key_Up:
            moveSelection(-1);
            return true;
        case Qt::Key_Escape:
            if (m_actions.close) m_actions.close();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SwitcherView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // This card answers the new-session chord now, whichever card answered it before.
    QPointer<SwitcherView> self(this);
    // The callback can outlast this view. The guarded pointer turns null when the view is deleted,
    // and a later chord then does nothing.
    m_keys.commandReturn = [self] {
        if (self) self->commandReturn();
    };
    m_field->setFocus();
}

void SwitcherView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(m_card->geometry());
    const qreal radius = Backdrop::radius;
    // With no margin there is no room around the card, and nothing is painted here.
    if (m_margin > 0) {
        // Two soft shadows, drawn as rings that fade outwards: a tight one and a wide, lower one.
        const struct { qreal alpha, blur, offset; } shadows[] = {{0.28, 4, 1}, {0.38, 30, 18}};
        for (const auto& shadow : shadows) {
            const int steps = qMax(4, int(shadow.blur));
            for (int i = steps; i >= 1; --i) {
                // The rings run from the widest to the narrowest. Each is a filled shape, not an
                // outline, so they pile up towards the card and the shadow darkens inwards.
                const qreal grow = shadow.blur * i / steps;
                QPainterPath ring;
                ring.addRoundedRect(card.translated(0, shadow.offset).adjusted(-grow, -grow, grow, grow),
                                    radius + grow, radius + grow);
                // Each ring gets a small share of the opacity: for the wide shadow 255 * 0.38 / 30
                // * 0.5 is about 1.6, rounded to 2 of 255, and for the tight one about 8.9,
                // rounded to 9.
                painter.fillPath(ring, QColor(0, 0, 0, qRound(255 * shadow.alpha / steps * 0.5)));
            }
        }
    }
}

} // namespace corvask

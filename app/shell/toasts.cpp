/*
 * Shows passing messages about a discard, a resolve and a notice at the top right of a parent
 * widget, in one row per kind. Model signals run follow(), which compares what is shown with what
 * the model holds, lets an outdated toast slide out, brings in the new one and sets its timer.
 * Dismissal and expiry don't remove a toast directly: they clear the model's state, and the change
 * signal leads back to follow(). The widget is in no layout of its parent, so place() positions it
 * by hand when toasts or the parent's size change.
 */
#include "app/shell/toasts.h"

#include "app/model/operation_status.h"
#include "app/model/repository_model.h"
#include "app/model/resolved_notes.h"
#include "app/model/review_state.h"
#include "app/ui/toast.h"
#include "kit/git/diff_scope.h"
#include "kit/review/discard_record.h"

#include <QEvent>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <qcoro/qcorotask.h>

namespace corvask {

namespace {

constexpr int leadingMargin = 12;
constexpr int topMargin = 8;
constexpr int bottomMargin = 16;
constexpr int animationMilliseconds = 220;
// make() gives a notice that opens with these words a Branch button, so rewording such notices
// where they are written would take the button away.
const QString branchNoticeStart = QStringLiteral("A commit was created");

// Holds one toast while it arrives or leaves: grows from nothing to the toast's height with the
// toast held at its bottom edge, so it slides down from the top, and fades in with it.
class ToastSlot : public QWidget {
  public:
    // The slot becomes the toast's parent, so deleting the slot deletes the toast with it.
    ToastSlot(Toast* toast, QWidget* parent) : QWidget(parent), toast(toast) {
        toast->setParent(this);
        fade = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(fade);
        setProgress(0);
    }

    Toast* toast;
    qreal progress = 0;

    void setProgress(qreal value) {
        progress = value;
        const QSize size = toast->size();
        setFixedSize(size.width(), qRound(size.height() * value));
        // Lines up the bottom edges: for a toast 40 high at progress 0.25 the slot is 10 high and
        // the toast sits at -30, showing its lowest 10 pixels.
        toast->move(0, height() - size.height());
        if (value >= 1) {
            setGraphicsEffect(nullptr); // drawn straight once it has arrived
            // Replacing a widget's effect deletes the old one, so the pointer must be cleared with
            // it. When the toast leaves again, the last branch makes a new effect.
            fade = nullptr;
        } else if (fade) {
            fade->setOpacity(value);
        } else {
            fade = new QGraphicsOpacityEffect(this);
            fade->setOpacity(value);
            setGraphicsEffect(fade);
        }
    }

    // Runs the slot's progress to the end, then calls `done`.
    void animate(qreal to, std::function<void()> done = {}) {
        // As a child of the slot the animation goes when the slot goes, so neither the slot nor
        // `done` is used after that.
        auto* animation = new QVariantAnimation(this);
        animation->setStartValue(progress);
        animation->setEndValue(to);
        animation->setDuration(animationMilliseconds);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        connect(animation, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& value) { setProgress(value.toReal()); });
        connect(animation, &QVariantAnimation::finished, this, [this, to, done] {
            setProgress(to);
            if (done) done();
        });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }

    // Fits the toast to the width offered and keeps the slot's share of its height.
    void fit(int width) {
        toast->fit(width);
        setProgress(progress);
    }

  private:
    QGraphicsOpacityEffect* fade = nullptr;
};

void paintShadow(QPainter& painter, const QRectF& chip, qreal strength) {
    // Black at a quarter opacity, blurred over 12 pixels and 4 pixels down.
    painter.setPen(Qt::NoPen);
    // Twelve translucent shapes, the widest first, add up towards the chip. At full strength each
    // has an alpha of 255 * 0.25 / 12 * 0.9, rounded to 5, so the outer rim gets 5 and the middle
    // the sum of all twelve.
    constexpr int steps = 12;
    for (int step = steps; step >= 1; --step) {
        const qreal spread = step;
        QPainterPath ring;
        ring.addRoundedRect(chip.translated(0, 4).adjusted(-spread, -spread, spread, spread), 10 + spread,
                            10 + spread);
        painter.fillPath(ring, QColor(0, 0, 0, qRound(255 * 0.25 * strength / steps * 0.9)));
    }
}

// The arguments are taken by value because the coroutine outlives the click that started it. The
// button may go with its toast during the wait, so it is tested again afterwards.
QCoro::Task<> undoDiscard(QPointer<RepositoryModel> model, DiscardRecord record, QPointer<QPushButton> undo) {
    if (!model) co_return;
    // One undo at a time: a second press would restore the same change again.
    if (undo) undo->setEnabled(false);
    co_await model->undoDiscard(record);
    if (undo) undo->setEnabled(true);
}

} // namespace

// The returned handle is the timer itself, so the caller has to keep it: letting it go cancels the
// wait.
Toasts::Wait Toasts::timerWait() {
    return [](int milliseconds, std::function<void()> done) -> std::shared_ptr<void> {
        // Stopped when the handle goes, and deleted only later, since `done` may let it go.
        std::shared_ptr<QTimer> timer(new QTimer, [](QTimer* gone) {
            gone->stop();
            gone->deleteLater();
        });
        timer->setSingleShot(true);
        QObject::connect(timer.get(), &QTimer::timeout, std::move(done));
        timer->start(milliseconds);
        return timer;
    };
}

QString Toasts::discardText(const QString& path) {
    return QStringLiteral("Discarded changes in %1.").arg(QFileInfo(path).fileName());
}

QString Toasts::resolvedText(qsizetype count) {
    return count == 1 ? QStringLiteral("Resolved a note.") : QStringLiteral("Resolved %1 notes.").arg(count);
}

Toasts::Toasts(RepositoryModel* model, QWidget* parent, Wait wait)
    : QWidget(parent), model(model), wait(std::move(wait)) {
    setObjectName(QStringLiteral("toasts"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(leadingMargin, topMargin, trailingPadding, bottomMargin);
    stack->setSpacing(spacing);
    stack->setSizeConstraint(QLayout::SetFixedSize);
    // follow() picks a row by the number of its Kind, so kinds keep their order on screen
    // whichever arrives first. Another Kind would need another row here.
    for (int row = 0; row < 3; ++row) {
        auto* kindRow = new QVBoxLayout;
        kindRow->setSpacing(spacing);
        stack->addLayout(kindRow);
    }
    parent->installEventFilter(this);
    connect(&ReviewState::of(*model), &ReviewState::lastDiscardChanged, this,
            [this] { follow(Kind::discard); });
    connect(&ReviewState::of(*model), &ReviewState::lastResolvedChanged, this,
            [this] { follow(Kind::resolved); });
    connect(&OperationStatus::of(*model), &OperationStatus::noticeChanged, this,
            [this] { follow(Kind::notice); });
    // Picks up what the model already holds, since no change signal will come for that.
    for (Kind kind : {Kind::discard, Kind::resolved, Kind::notice})
        follow(kind);
    place();
}

// An empty result means there is nothing to show. Discards and resolves go by their record's id,
// so discarding the same file twice counts as two events. Notices go by their text, so the same
// text again is no change.
QString Toasts::identity(Kind kind) const {
    switch (kind) {
    case Kind::discard:
        return ReviewState::of(*model).lastDiscard() ? ReviewState::of(*model).lastDiscard()->id.toString()
                                                     : QString();
    case Kind::resolved:
    case Kind::notice:
        return timerKey(kind);
    }
    return {};
}

// A discard has no key here, and follow() sets no timer for it, so its toast stays until the
// model's last discard changes.
QString Toasts::timerKey(Kind kind) const {
    if (kind == Kind::resolved)
        return ReviewState::of(*model).lastResolved() ? ReviewState::of(*model).lastResolved()->id.toString()
                                                      : QString();
    if (kind == Kind::notice) return OperationStatus::of(*model).notice().value_or(QString());
    return {};
}

Toast* Toasts::toast(Kind kind) const {
    return shown.value(kind).toast;
}

QList<Toast*> Toasts::shownToasts() const {
    QList<Toast*> list;
    for (Kind kind : {Kind::discard, Kind::resolved, Kind::notice})
        if (Toast* shownToast = toast(kind)) list.append(shownToast);
    return list;
}

void Toasts::follow(Kind kind) {
    const QString id = identity(kind);
    // leave() takes the old toast out of `shown` at once, so the next test finds the place free.
    // When the identity changes from A to B, one call starts A sliding out and B sliding in.
    if (shown.value(kind).toast && shown.value(kind).identity != id) leave(kind);
    if (!id.isEmpty() && !shown.value(kind).toast) {
        Toast* made = make(kind);
        auto* slot = new ToastSlot(made, this);
        made->fit(offeredWidth());
        // fit() may have changed the toast's size since the slot was made, so the slot's width and
        // the toast's offset are set again.
        slot->setProgress(0);
        static_cast<QVBoxLayout*>(layout()->itemAt(int(kind))->layout())->addWidget(slot, 0, Qt::AlignRight);
        shown.insert(kind, {slot, made, id});
        // `shown` forgets a toast as soon as it starts to leave; this list keeps its slot until
        // the animation ends, so that it is still placed and given a shadow.
        holders.append(slot);
        slot->animate(1);
    }
    if (kind != Kind::discard) {
        const QString key = timerKey(kind);
        if (key.isEmpty())
            timers.remove(kind);
        else if (timers.value(kind).key != key)
            timers.insert(kind,
                          {key, wait(autoDismissMilliseconds, [this, kind, key] { expire(kind, key); })});
    }
    place();
}

// follow() calls this only with a non-empty identity, so the model's optional values are read
// without a test. The button handlers hold the model weakly, as it may be gone by the time of a
// click.
Toast* Toasts::make(Kind kind) {
    QPointer<RepositoryModel> owner(model);
    switch (kind) {
    case Kind::discard: {
        // A copy, so Undo restores the discard this toast names even if the model's last discard
        // has changed since.
        const DiscardRecord record = *ReviewState::of(*model).lastDiscard();
        auto* made = new Toast(discardText(record.path), this);
        QPushButton* undo = made->addButton(QStringLiteral("Undo"), true);
        connect(undo, &QPushButton::clicked, this,
                [owner, record, undo = QPointer<QPushButton>(undo)] { undoDiscard(owner, record, undo); });
        connect(made, &Toast::dismissed, this, [owner] {
            if (owner) ReviewState::of(*owner).setLastDiscard(std::nullopt);
        });
        return made;
    }
    case Kind::resolved: {
        auto* made = new Toast(resolvedText(ReviewState::of(*model).lastResolved()->notes.size()), this);
        QPushButton* undo = made->addButton(QStringLiteral("Undo"), true);
        connect(undo, &QPushButton::clicked, this, [owner] {
            if (owner) owner->undoResolve();
        });
        connect(made, &Toast::dismissed, this, [owner] {
            if (owner) ReviewState::of(*owner).setLastResolved(std::nullopt);
        });
        return made;
    }
    case Kind::notice: {
        const QString notice = *OperationStatus::of(*model).notice();
        auto* made = new Toast(notice, this);
        if (notice.startsWith(branchNoticeStart)) {
            QPushButton* branch = made->addButton(QStringLiteral("Branch"), false);
            connect(branch, &QPushButton::clicked, this, [owner] {
                if (!owner) return;
                ReviewState::of(*owner).setIsReviewing(true);
                owner->setScope(DiffScope::branch);
            });
        }
        connect(made, &Toast::dismissed, this, [owner] {
            if (owner) OperationStatus::of(*owner).dismissNotice();
        });
        return made;
    }
    }
    return nullptr;
}

void Toasts::expire(Kind kind, const QString& key) {
    // This lets go of the handle of the timer that is just firing. timerWait() defers the
    // deletion, which keeps the callback alive, and with it the `key` referred to here.
    if (timers.value(kind).key == key) timers.remove(kind);
    // The model is compared with the key once more, so a timer started for one resolve can't clear
    // a later one.
    if (kind == Kind::resolved && ReviewState::of(*model).lastResolved() &&
        ReviewState::of(*model).lastResolved()->id.toString() == key)
        ReviewState::of(*model).setLastResolved(std::nullopt);
    if (kind == Kind::notice && OperationStatus::of(*model).notice() == key)
        OperationStatus::of(*model).dismissNotice();
}

void Toasts::leave(Kind kind) {
    Shown leaving = shown.take(kind);
    if (!leaving.slot) return;
    auto* slot = static_cast<ToastSlot*>(leaving.slot.data());
    // A toast on its way out takes no more clicks. place() also reads this state and leaves the
    // toast's width as it is.
    slot->toast->setEnabled(false);
    slot->animate(0, [this, slot] {
        // deleteLater() waits for the event loop, so the slot is hidden and taken off the list
        // first. The place() below then no longer counts it and can hide the whole widget.
        slot->hide();
        slot->deleteLater();
        holders.removeAll(slot);
        place();
    });
}

int Toasts::offeredWidth() const {
    const int room = parentWidget()->width() - leadingMargin - trailingPadding - 24;
    // The lower bound wins over the room: a parent that leaves 100 pixels still gets a toast 160
    // wide, while a wide one stops at columnWidth.
    return std::max(160, std::min(columnWidth, room));
}

void Toasts::place() {
    const int width = offeredWidth();
    bool any = false;
    for (const QPointer<QWidget>& holder : std::as_const(holders)) {
        auto* slot = static_cast<ToastSlot*>(holder.data());
        if (!slot || slot->isHidden()) continue;
        if (slot->toast->isEnabled()) slot->fit(width);
        any = true;
    }
    // Applies pending layout changes first, so the size hint read next includes the sizes just
    // set.
    layout()->activate();
    const QSize size = sizeHint();
    // The layout's own margins lie inside this widget, so it starts topMargin higher for the first
    // toast to land at topPadding. Its right edge meets the parent's.
    setGeometry(parentWidget()->width() - size.width(), topPadding - topMargin, size.width(), size.height());
    // With no toast left the widget is hidden, so it doesn't lie over the parent's content and
    // catch its clicks.
    setVisible(any);
    raise();
    update();
}

bool Toasts::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        place();
    // A child added to the parent is stacked on top of its siblings, so the toasts have to come
    // forward again.
    if (watched == parentWidget() && event->type() == QEvent::ChildAdded) raise();
    return QWidget::eventFilter(watched, event);
}

void Toasts::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const QPointer<QWidget>& holder : std::as_const(holders)) {
        auto* slot = static_cast<ToastSlot*>(holder.data());
        if (!slot || slot->isHidden()) continue;
        // The shadow reaches beyond the toast, where the slot would clip it, so it is painted here
        // in this widget's coordinates, beneath the slots.
        const QRect chip = QRect(slot->mapTo(this, slot->toast->pos()), slot->toast->size());
        painter.save();
        // During the slide the toast's upper part lies above its slot; clipping at the slot's top
        // keeps the shadow of that unseen part from showing.
        painter.setClipRect(QRect(0, slot->y(), width(), height() - slot->y()));
        paintShadow(painter, chip, slot->progress);
        painter.restore();
    }
}

} // namespace corvask

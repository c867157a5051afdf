#include "app/shell/review_width_keeper.h"

#include "app/model/repository_model.h"

#include <QEvent>
#include <QSplitter>
#include <QTimer>

namespace corvask {

ReviewWidthKeeper::ReviewWidthKeeper(RepositoryModel* model, QSplitter* split)
    : QObject(split), model(model), split(split) {
    connect(split, &QSplitter::splitterMoved, this, &ReviewWidthKeeper::record);
    split->installEventFilter(this);
    for (int index = 0; index < split->count(); ++index)
        split->widget(index)->installEventFilter(this);
    for (auto changed : {&RepositoryModel::isReviewingChanged, &RepositoryModel::hidesTerminalChanged,
                         &RepositoryModel::showsHistoryChanged})
        connect(model, changed, this, &ReviewWidthKeeper::follow);
    hadTerminal = showsTerminal();
    follow();
}

bool ReviewWidthKeeper::active() const {
    return model && model->isReviewing() && !model->showsHistory();
}

bool ReviewWidthKeeper::showsTerminal() const {
    return model && !(model->isReviewing() && model->hidesTerminal());
}

QList<int> ReviewWidthKeeper::shownPanes() const {
    QList<int> shown;
    for (int index = 0; index < split->count(); ++index)
        if (!split->widget(index)->isHidden()) shown.append(index);
    return shown;
}

void ReviewWidthKeeper::follow() {
    const bool isActive = active();
    const bool terminal = showsTerminal();
    // The layout coming on screen, or the terminal pane coming or going in it.
    const bool restore = isActive && (!wasActive || terminal != hadTerminal);
    wasActive = isActive;
    hadTerminal = terminal;
    if (restore) scheduleRestore(0);
}

void ReviewWidthKeeper::scheduleRestore(int attempt) {
    m_restoring = true;
    QTimer::singleShot(0, this, [this, attempt] { restore(attempt); });
}

void ReviewWidthKeeper::restore(int attempt) {
    ++runs;
    // Off screen there is nothing to lay out; showing the window restores again.
    if (!model || !active() || !split->isVisible()) {
        m_restoring = false;
        return;
    }
    const bool terminal = showsTerminal();
    const QList<int> panes = shownPanes();
    if (panes.size() != (terminal ? 3 : 2)) {
        if (attempt < lastAttempt)
            scheduleRestore(attempt + 1);
        else
            m_restoring = false;
        return;
    }
    const int last = panes.last();
    auto place = [this, last](int pane, double width) {
        QList<int> sizes = split->sizes();
        const int wanted = qRound(width);
        sizes[last] += sizes[pane] - wanted;
        sizes[pane] = wanted;
        split->setSizes(sizes);
    };
    if (terminal && model->terminalWidth()) place(panes[0], *model->terminalWidth());
    if (model->sidebarWidth()) place(panes[terminal ? 1 : 0], *model->sidebarWidth());
    m_restoring = false;
    record();
}

void ReviewWidthKeeper::record() {
    if (m_restoring || !model || !active() || !split->isVisible()) return;
    const bool terminal = showsTerminal();
    const QList<int> panes = shownPanes();
    if (panes.size() != (terminal ? 3 : 2)) return;
    const QList<int> sizes = split->sizes();
    if (terminal) model->setTerminalWidth(sizes[panes[0]]);
    model->setSidebarWidth(sizes[panes[terminal ? 1 : 0]]);
}

bool ReviewWidthKeeper::eventFilter(QObject* watched, QEvent* event) {
    if (watched == split && event->type() == QEvent::Show && active()) scheduleRestore(0);
    // Once the panes have their new widths, after the split view or its panes were resized.
    if (event->type() == QEvent::Resize && !recordPending) {
        recordPending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                recordPending = false;
                record();
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace corvask

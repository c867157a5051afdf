#include "app/views/history/history_log.h"

#include "app/model/repository_model.h"
#include "app/shell/tokens.h"
#include "app/views/history/commit_list.h"
#include "app/views/history/history_model.h"

#include <QPainter>
#include <QVBoxLayout>

namespace corvask {

QList<HistoryLog::LogSection> HistoryLog::sections(const HistoryModel& history) {
    const QList<Commit>& commits = history.commits();
    const qsizetype n = commits.size();
    const QList<LogSection> plain{{QString(), 0, n, false}};
    const QSet<QString>& notInBase = history.notInBase();
    if (history.scope().kind() != HistoryModel::Scope::Kind::head || history.isSearching() ||
        history.file() || !history.base() || notInBase.isEmpty())
        return plain;
    qsizetype k = 0;
    while (k < n && notInBase.contains(commits.at(k).hash))
        ++k;
    // When every commit not in the base is among the leading ones, none can follow them.
    if (notInBase.size() > k)
        for (qsizetype i = k; i < n; ++i)
            if (notInBase.contains(commits.at(i).hash)) return plain;
    const QString& base = *history.base();
    QList<LogSection> split;
    if (k > 0)
        split.append({QStringLiteral("Not in %1 \u00b7 %2").arg(base, QString::number(k)), 0, k, false});
    if (n > k) split.append({base, k, n, true});
    return split;
}

HistoryLog::HistoryLog(RepositoryModel* model, QWidget* parent) : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("historyLog"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    m_list = new CommitList(model, this);
    stack->addWidget(m_list, 1);
}

bool HistoryLog::listFocused() const {
    return m_list->hasFocus();
}

void HistoryLog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Tokens::color(Color::canvas, this));
}

void HistoryLog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The arrow keys work at once whenever the column is shown.
    m_list->setFocus(Qt::OtherFocusReason);
}

} // namespace corvask

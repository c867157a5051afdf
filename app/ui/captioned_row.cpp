/*
 * Builds each row as a two-column grid and names its label, so that a later pass can find the
 * labels by that name and widen them to the widest. Rows added after that pass need it run again.
 */
#include "app/ui/captioned_row.h"

#include <QGridLayout>
#include <QLabel>

#include <algorithm>

namespace corvask {

namespace {
const QString labelName = QStringLiteral("captionedRowLabel");
} // namespace

void layOutCaptionedRow(QWidget* row, const QString& label, QWidget* field, QWidget* caption) {
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(label, row);
    title->setObjectName(labelName);
    title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(title, 0, 0);
    grid->addWidget(field, 0, 1);
    grid->addWidget(caption, 1, 1);
    // Spare width goes to the field and caption, not to the label.
    grid->setColumnStretch(1, 1);
}

void alignCaptionedRows(QWidget* parent) {
    const QList<QLabel*> labels = parent->findChildren<QLabel*>(labelName);
    int widest = 0;
    for (const QLabel* label : labels)
        widest = std::max(widest, label->sizeHint().width());
    // Hints of 60 and 95 give both labels at least 95.
    for (QLabel* label : labels)
        label->setMinimumWidth(widest);
}

} // namespace corvask

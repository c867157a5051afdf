/*
 * Lays out a row as a two-column grid, with the caption under the field rather than the label; the
 * field's column takes all spare width.
 */
#include "app/shell/captioned_row.h"

#include <QGridLayout>
#include <QLabel>

namespace corvask {

void layOutCaptionedRow(QWidget* row, const QString& label, QWidget* field, QWidget* caption) {
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(label, row), 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(field, 0, 1);
    grid->addWidget(caption, 1, 1);
    grid->setColumnStretch(1, 1);
}

} // namespace corvask

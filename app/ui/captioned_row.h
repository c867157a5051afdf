#pragma once

#include <QString>

class QWidget;

namespace corvask {

// Lays `row` out as a settings row: the label right-aligned beside `field`, and `caption` under the
// field. A grid rather than a form: a form nested in a column sizes a wrapped caption at Qt's
// guessed width and leaves the lines it does not need as a gap below.
void layOutCaptionedRow(QWidget* row, const QString& label, QWidget* field, QWidget* caption);

// Gives the labels of the captioned rows under `parent` one width, so their fields line up as in a form.
void alignCaptionedRows(QWidget* parent);

} // namespace corvask

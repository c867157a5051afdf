#pragma once

#include <QString>

class QWidget;

namespace corvask {

// A settings check box with a wrapping text, bound to a user default: it reads the stored value
// (or `fallback`) when made and writes it at once when toggled. The box gets `objectName`.
QWidget* settingsToggle(const QString& objectName, const QString& text, const QString& key, bool fallback,
                        QWidget* parent);

} // namespace corvask

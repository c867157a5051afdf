#pragma once

#include "app/ui/symbols.h"
#include "app/ui/tokens.h"

#include <QImage>
#include <QMessageBox>

namespace corvask::testing {

// The icon set's warning triangle as an alert of the program shows it, where the style's older
// picture would stand in a box made without the program's alert look.
inline QImage warningSymbolOf(const QMessageBox& box) {
    return Symbols::pixmap(QStringLiteral("exclamationmark.triangle"), Tokens::color(Color::warning, &box),
                           48, box.devicePixelRatioF())
        .toImage();
}

} // namespace corvask::testing

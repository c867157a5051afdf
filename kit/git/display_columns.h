#pragma once

#include <QStringView>

namespace corvask {

// Text measured in the columns of a monospaced grid.
namespace DisplayColumns {

// The width of a text, summed over its scalars: a tab takes 4 columns (no tab stops), combining marks,
// variation selectors and the zero-width joiner none, wide East Asian characters and emoji 2, and every
// other scalar (control characters included) 1.
int width(QStringView text);

} // namespace DisplayColumns

} // namespace corvask

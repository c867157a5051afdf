/*
 * Provides the single set of sheet views, created on first use.
 */
#include "app/views/sheets/sheet_views.h"

namespace corvask {

SheetViews& SheetViews::shared() {
    static SheetViews views;
    return views;
}

} // namespace corvask

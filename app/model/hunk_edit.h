#pragma once

#include <QString>

namespace corvask {

// A hunk being edited by hand before it is staged.
struct HunkEdit {
    QString path;
    int hunk = 0;     // index of the hunk in the file's unstaged diff
    QString original; // the hunk's context and added lines joined by line feeds, when editing began

    // path#hunk
    QString id() const { return path + QLatin1Char('#') + QString::number(hunk); }

    friend bool operator==(const HunkEdit&, const HunkEdit&) = default;
};

} // namespace corvask

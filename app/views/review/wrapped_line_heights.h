#pragma once

#include <QFont>
#include <QHash>
#include <QString>

namespace corvask {

// Heights of code lines wrapped anywhere at a width, kept across rebuilds of the rows: measuring
// every line again each time the rows are made cost more than the rest of the rebuild. Keyed on the
// text; all of it goes when the font or the width changes. Main thread only.
class WrappedLineHeights {
  public:
    int height(const QString& text, const QFont& font, int width);

    // The lines measured so far in this process, by any instance: what rebuilds cost, counted.
    static qsizetype measurements();

  private:
    // Past this many lines the cache starts again rather than grow without end.
    static constexpr qsizetype limit = 200000;

    QFont m_font;
    int m_width = -1;
    QHash<QString, int> m_heights;
};

} // namespace corvask

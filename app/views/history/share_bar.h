#pragma once

#include "app/ui/tokens.h"
#include "kit/history/blame.h"

#include <QWidget>

namespace corvask {

// Who last changed the lines of a file: a thin bar of coloured segments, one per author in
// proportion to their lines, a legend with percentages and a caption. Drawn in the order given.
class ShareBar : public QWidget {
    Q_OBJECT

  public:
    explicit ShareBar(QWidget* parent = nullptr);

    void setShares(const QList<AuthorShare>& shares, int total);
    const QList<AuthorShare>& shares() const { return m_shares; }

    // Each segment's width in a bar `barWidth` wide; never under 3, whatever then runs past the end.
    static QList<qreal> segmentWidths(const QList<AuthorShare>& shares, int total, qreal barWidth);
    // "13%": halves rounded away from zero.
    static QString percentText(int lines, int total);
    static QString label(const LineAuthor& author);
    static Color color(const LineAuthor& author);
    // "Claude Code 13%", one per share.
    QStringList legendTexts() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QList<AuthorShare> m_shares;
    int m_total = 0;
};

} // namespace corvask

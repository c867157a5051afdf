/*
 * Shows how a file's lines divide among their authors, as a segmented bar with a legend and a
 * caption beneath. setShares stores the shares and the total, and painting derives the widths,
 * colours and percentages from them each time. The bar and the legend both follow the order of
 * m_shares, so a segment and its entry match by index and colour. The height depends on the fonts
 * and constants alone, so new shares need a repaint but no new layout.
 */
#include "app/views/history/share_bar.h"

#include "app/ui/font.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace corvask {

namespace {

constexpr qreal horizontalPadding = 16;
constexpr qreal verticalPadding = 12;
constexpr qreal itemSpacing = 8;
constexpr qreal barHeight = 6;
constexpr qreal segmentGap = 2;
constexpr qreal minimumSegment = 3;
constexpr qreal legendSpacing = 14;
constexpr qreal swatchSide = 8;
constexpr qreal swatchRadius = 2;
constexpr qreal swatchToText = 5;

QString caption() {
    return QObject::tr(
        "The working tree, line by line, with the commit that last changed each. Pick a commit "
        "on the left to light up the lines it left.");
}

} // namespace

ShareBar::ShareBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("shareBar"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setToolTip(tr("Lines by who last changed them. Agents are told by the Co-Authored-By trailer of their "
                  "commits."));
}

void ShareBar::setShares(const QList<AuthorShare>& shares, int total) {
    if (m_shares == shares && m_total == total) return;
    m_shares = shares;
    m_total = total;
    update();
}

// The gaps come off the width first, then each share gets its part of the rest, but at least 3
// pixels. With a width of 304 and lines of 140, 59 and 1 out of 200, room is 300 and the widths
// are 210, 88.5 and 3, the last raised from 1.5. Raised segments can push the sum past the bar,
// where paintEvent's clip cuts it. A total of 0 divides by 1 instead.
QList<qreal> ShareBar::segmentWidths(const QList<AuthorShare>& shares, int total, qreal barWidth) {
    const qreal room = barWidth - segmentGap * qMax(0, int(shares.size()) - 1);
    QList<qreal> widths;
    widths.reserve(shares.size());
    for (const AuthorShare& each : shares)
        widths << qMax(minimumSegment, room * each.lines / qMax(total, 1));
    return widths;
}

QString ShareBar::percentText(int lines, int total) {
    // Each share is rounded on its own, halves upwards, so 1 of 8 gives "13%" and three equal
    // thirds give 33% each, 99 in all.
    return QStringLiteral("%1%").arg(std::lround(lines * 100.0 / qMax(total, 1)));
}

QString ShareBar::label(const LineAuthor& author) {
    // Without a default case a compiler can warn when a new kind is not handled; the return after
    // the switch covers values outside the enum's names.
    switch (author.kind) {
    case LineAuthor::Kind::agent:
        return author.agent == CommitAgent::claude ? QStringLiteral("Claude Code") : QStringLiteral("Codex");
    case LineAuthor::Kind::person:
        return author.name;
    case LineAuthor::Kind::you:
        return tr("You");
    case LineAuthor::Kind::others:
        return tr("Others");
    case LineAuthor::Kind::uncommitted:
        return tr("Uncommitted");
    }
    return {};
}

// The bar's segments and the legend's swatches both take their colour from here, which is what
// ties them together.
Color ShareBar::color(const LineAuthor& author) {
    switch (author.kind) {
    case LineAuthor::Kind::agent:
        return author.agent == CommitAgent::claude ? Color::warning : Color::working;
    case LineAuthor::Kind::person:
        return Color::inkTertiary;
    case LineAuthor::Kind::you:
        return Color::inkSecondary;
    case LineAuthor::Kind::others:
        return Color::border;
    case LineAuthor::Kind::uncommitted:
        return Color::accent;
    }
    return Color::border;
}

// One text per share in the order of m_shares; paintEvent relies on that when it indexes both
// lists together.
QStringList ShareBar::legendTexts() const {
    QStringList texts;
    for (const AuthorShare& each : m_shares)
        texts << label(each.author) + QLatin1Char(' ') + percentText(each.lines, m_total);
    return texts;
}

QSize ShareBar::sizeHint() const {
    const qreal legend = QFontMetricsF(Font::style(TextStyle::caption)).height();
    const qreal captionLine = QFontMetricsF(Font::style(TextStyle::caption2)).height();
    // Mirrors the vertical steps in paintEvent, so a change to one needs the other. The fixed
    // parts add up to 47, the last 1 being the hairline at the bottom; text lines of 14 and 13
    // would make 74.
    const qreal height = 2 * verticalPadding + barHeight + legend + captionLine + 2 * itemSpacing + 1;
    return {300, int(std::ceil(height))};
}

void ShareBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal width = this->width() - 2 * horizontalPadding;

    // The bar: segments clipped to a capsule.
    const QRectF bar(horizontalPadding, verticalPadding, width, barHeight);
    QPainterPath capsule;
    capsule.addRoundedRect(bar, barHeight / 2, barHeight / 2);
    // The saved state is restored after the bar, as the capsule clip would otherwise hide the
    // legend and the caption below it.
    painter.save();
    painter.setClipPath(capsule);
    qreal x = bar.left();
    const QList<qreal> widths = segmentWidths(m_shares, m_total, width);
    for (qsizetype index = 0; index < m_shares.size(); ++index) {
        painter.fillRect(QRectF(x, bar.top(), widths[index], barHeight),
                         Tokens::color(color(m_shares[index].author), this));
        x += widths[index] + segmentGap;
    }
    painter.restore();

    // The legend.
    const QFont legendFont = Font::style(TextStyle::caption);
    const QFontMetricsF legendMetrics(legendFont);
    painter.setFont(legendFont);
    const qreal legendTop = bar.bottom() + itemSpacing;
    // The swatch is centred on the line's height, while the text is placed by its baseline, so
    // each needs its own vertical position.
    const qreal legendMiddle = legendTop + legendMetrics.height() / 2;
    x = horizontalPadding;
    const QStringList texts = legendTexts();
    for (qsizetype index = 0; index < m_shares.size(); ++index) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Tokens::color(color(m_shares[index].author), this));
        painter.drawRoundedRect(QRectF(x, legendMiddle - swatchSide / 2, swatchSide, swatchSide),
                                swatchRadius, swatchRadius);
        x += swatchSide + swatchToText;
        painter.setPen(Tokens::color(Color::inkSecondary, this));
        painter.drawText(QPointF(x, legendTop + legendMetrics.ascent()), texts[index]);
        // An entry moves x by 13 for the swatch and its gap, then by its text and 14 more: a text
        // of 60 puts the next swatch 87 further on.
        x += legendMetrics.horizontalAdvance(texts[index]) + legendSpacing;
    }

    // The caption, cut at the edge rather than wrapped: the bar keeps one height.
    const QFont captionFont = Font::style(TextStyle::caption2);
    const QFontMetricsF captionMetrics(captionFont);
    painter.setFont(captionFont);
    painter.setPen(Tokens::color(Color::inkTertiary, this));
    const qreal captionTop = legendTop + legendMetrics.height() + itemSpacing;
    painter.drawText(QPointF(horizontalPadding, captionTop + captionMetrics.ascent()),
                     captionMetrics.elidedText(caption(), Qt::ElideRight, width));

    // Fills the bottom pixel row that sizeHint adds for it, across the full width and not just
    // between the paddings.
    painter.fillRect(QRectF(0, height() - 1, this->width(), 1), Tokens::color(Color::hairline, this));
}

} // namespace corvask

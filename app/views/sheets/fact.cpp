#include "app/views/sheets/fact.h"

#include "app/ui/font.h"
#include "app/ui/symbols.h"
#include "app/ui/token_label.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>

namespace corvask {

namespace {

constexpr int markWidth = 14;
constexpr int gap = 9;

} // namespace

// The symbol, centred in a box of one width so successive texts start at one x, and as tall as the
// text's first line, so it stays level with that line however far the text wraps.
class Fact::Mark : public QWidget {
  public:
    explicit Mark(Fact* fact) : QWidget(fact), fact(fact) {
        const int line = QFontMetrics(Font::style(TextStyle::callout)).height();
        setFixedSize(markWidth, line);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal side = Font::style(TextStyle::caption).pixelSize();
        const QRectF box((width() - side) / 2.0, (height() - side) / 2.0, side, side);
        const Color color = fact->warning() ? Color::warning : Color::inkSecondary;
        Symbols::paint(&painter, box, fact->symbol(), Tokens::color(color, this));
    }

  private:
    Fact* fact;
};

Fact::Fact(const QString& symbol, const QString& text, bool warning, QWidget* parent)
    : QWidget(parent), m_symbol(symbol), m_warning(warning), m_mark(new Mark(this)),
      m_text(new TokenLabel(text, warning ? Color::warning : Color::inkSecondary,
                            Font::style(TextStyle::callout), this)) {
    setObjectName(QStringLiteral("fact"));
    m_text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    // After the policy, which would otherwise drop the height-for-width that wrapping needs.
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(gap);
    row->addWidget(m_mark, 0, Qt::AlignTop);
    row->addWidget(m_text, 1, Qt::AlignTop);
}

QString Fact::text() const {
    return m_text->text();
}

void Fact::set(const QString& symbol, const QString& text, bool warning) {
    m_symbol = symbol;
    m_warning = warning;
    m_text->setText(text);
    m_text->setColor(warning ? Color::warning : Color::inkSecondary);
    m_mark->update();
}

} // namespace corvask

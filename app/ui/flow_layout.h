#pragma once

#include <QLayout>
#include <QList>

namespace corvask {

// Lays its items out side by side at their ideal sizes and, when the width runs out, goes on in a
// new line below, so that nothing is cut. An item that is wider than a whole line and can trade width
// for height (a wrapping text) gets the line's width and the height it needs there. Each line's items
// are centred on it vertically; the lines sit at the leading edge or in the middle.
class FlowLayout : public QLayout {
  public:
    explicit FlowLayout(QWidget* parent = nullptr, int spacing = 6, int lineSpacing = 4);
    ~FlowLayout() override;

    // Qt::AlignLeft (the default) or Qt::AlignHCenter.
    void setLineAlignment(Qt::Alignment alignment) { m_lineAlignment = alignment; }
    // How many lines the items take at a given width, the margins included.
    int lineCount(int width) const;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

  private:
    struct Placed {
        QLayoutItem* item;
        QRect rect;
    };
    // Where each shown item goes in `area` (margins already taken off), and the height used.
    int arrange(const QRect& area, QList<Placed>* placed, int* lineCount = nullptr) const;
    QRect inside(const QRect& rect) const;

    QList<QLayoutItem*> m_items;
    int m_spacing;
    int m_lineSpacing;
    Qt::Alignment m_lineAlignment = Qt::AlignLeft;
};

} // namespace corvask

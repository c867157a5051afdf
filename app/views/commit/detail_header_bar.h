#pragma once

#include "app/ui/tokens.h"

#include <QWidget>

class QLabel;

class QHBoxLayout;
class QPushButton;

namespace corvask {

// The bar over a commit's or a comparison's detail: 36 pixels high on the canvas, its texts in the
// caption font on one line, its buttons small, 6 pixels apart and 12 in from the edges.
class DetailHeaderBar : public QWidget {
    Q_OBJECT

  public:
    static constexpr int barHeight = 36;

    explicit DetailHeaderBar(QWidget* parent = nullptr);

    // One title made of runs: each a text, its colour, and whether it is code (hashes). In a narrow bar
    // the texts are cut with an ellipsis and the code stays whole.
    struct Run {
        QString text;
        Color color;
        bool code = false;
    };
    QList<QLabel*> addTitle(const QList<Run>& runs);
    // Flexible space of at least 8 pixels.
    void addSpace();
    QPushButton* addButton(const QString& title, const QString& help);
    void addWidget(QWidget* widget);
    // Removes every item.
    void clear();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QHBoxLayout* m_layout;
};

} // namespace corvask

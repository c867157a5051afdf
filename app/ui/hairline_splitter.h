#pragma once

#include <QSplitter>

namespace corvask {

// A split whose dividers are hairlines the width of one pixel, still easy to grab.
class HairlineSplitter : public QSplitter {
    Q_OBJECT

  public:
    explicit HairlineSplitter(Qt::Orientation orientation, QWidget* parent = nullptr);

  protected:
    QSplitterHandle* createHandle() override;
};

} // namespace corvask

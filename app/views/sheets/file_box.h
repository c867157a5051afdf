#pragma once

#include "kit/history/changed_file.h"

#include <QWidget>

namespace corvask {

// The files an operation changes with their added and removed line counts, on a rounded well.
class FileBox : public QWidget {
    Q_OBJECT

  public:
    explicit FileBox(const QList<ChangedFile>& files, QWidget* parent = nullptr, int shown = 6);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace corvask

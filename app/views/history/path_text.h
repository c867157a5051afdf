#pragma once

#include "app/ui/tokens.h"

#include <QWidget>

namespace corvask {

// A repository path on one line in the small code font: its folder part (with the "/") dimmed and
// its name in a colour of the caller's. When it does not fit, the start is cut, so the name stays.
class PathText : public QWidget {
    Q_OBJECT

  public:
    explicit PathText(QWidget* parent = nullptr);

    void setPath(const QString& path);
    const QString& path() const { return m_path; }
    void setNameStyle(Color color, QFont::Weight weight);

    // "src/app/" and "main.cpp"; "" and the name for a path without a folder.
    static std::pair<QString, QString> split(const QString& path);
    // The text shown in `width` pixels, cut at the start.
    QString shownText(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QFont nameFont() const;

    QString m_path;
    Color m_nameColor = Color::ink;
    QFont::Weight m_nameWeight = QFont::Normal;
};

} // namespace corvask

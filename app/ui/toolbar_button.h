#pragma once

#include <QToolButton>
#include <optional>

namespace corvask {

// A button of the repository window's toolbar: a symbol, an optional text beside it and an
// optional round badge after it, drawn in the colour tokens of the moment, with a soft fill on
// hover, press and while checked. With a menu it opens the menu on a click and shows a chevron.
class ToolbarButton : public QToolButton {
    Q_OBJECT

  public:
    explicit ToolbarButton(const QString& symbol, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    // The text beside the symbol; empty shows the symbol alone (its name is then only read aloud).
    void setLabel(const QString& label);
    QString label() const { return m_label; }
    // The badge after the symbol ("R3"), none to hide it.
    void setBadge(const std::optional<QString>& badge);
    std::optional<QString> badge() const { return m_badge; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    QSize badgeSize() const;

    QString m_symbol;
    QString m_label;
    std::optional<QString> m_badge;
    bool m_hovered = false;
};

} // namespace corvask

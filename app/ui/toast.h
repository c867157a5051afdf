#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;
class QHBoxLayout;

namespace corvask {

// One toast: its text and buttons in a row on a rounded chip with a hairline border. On one line
// when that fits the width it is offered, else its text wraps to that width.
class Toast : public QWidget {
    Q_OBJECT

  public:
    explicit Toast(const QString& text, QWidget* parent = nullptr);

    QLabel* label() const { return m_label; }
    // A button after the text and before the dismiss button; a prominent one is filled.
    QPushButton* addButton(const QString& text, bool prominent);
    QList<QPushButton*> buttons() const { return m_buttons; }
    QToolButton* dismissButton() const { return m_dismiss; }

    // Lays the toast out for the width offered.
    void fit(int width);
    bool isOneLine() const;

  Q_SIGNALS:
    void dismissed();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void style();

    QHBoxLayout* m_row;
    QLabel* m_label;
    QList<QPushButton*> m_buttons;
    QList<bool> m_prominent;
    QToolButton* m_dismiss;
};

} // namespace corvask

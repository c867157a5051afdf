#pragma once

#include <QFrame>

class QLabel;
class QLineEdit;

namespace corvask {

// The find bar over a terminal: a search field, a match count, Previous, Next and Done.
class TerminalFindBar : public QFrame {
    Q_OBJECT
  public:
    explicit TerminalFindBar(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void focusField();
    void showStatus(const QString& status);

  Q_SIGNALS:
    void textEdited(const QString& text);
    void nextRequested();
    void previousRequested();
    void closed();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QLineEdit* field;
    QLabel* status;
};

} // namespace corvask

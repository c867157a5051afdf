#pragma once

#include "kit/history/bisect_status.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class QPushButton;
class QHBoxLayout;

namespace corvask {

class RepositoryState;
class TokenLabel;

// The bar across the window while a bisect runs: the commit under test with the answers to give
// about it, or, once git has found it, the first bad commit.
class BisectBar : public QWidget {
    Q_OBJECT

  public:
    explicit BisectBar(RepositoryState& model, QWidget* parent = nullptr);

    const std::optional<BisectStatus>& status() const { return m_status; }
    bool found() const { return m_status && m_status->firstBad; }
    // The texts as shown: "Bisecting" or the found line, the testing text and the steps text.
    QString headline() const;
    QString testingText() const;
    QString stepsText() const;
    QPushButton* button(const QString& title) const;
    // Whether a press of the bar still runs.
    bool busy() const { return m_busy; }

    static QString steps(int stepsLeft);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    static QCoro::Task<> run(QPointer<BisectBar> bar, QCoro::Task<> operation);
    static QCoro::Task<> showFirstBad(RepositoryState* model, QString hash);
    void follow();
    void press(QCoro::Task<> operation);
    void setBusy(bool busy);

    RepositoryState& m_model;
    std::optional<BisectStatus> m_status;
    bool m_busy = false;
    TokenLabel* m_headline;
    TokenLabel* m_testing;
    TokenLabel* m_steps;
    QList<QPushButton*> m_testingButtons;
    QList<QPushButton*> m_foundButtons;
};

} // namespace corvask

#pragma once

#include "kit/history/commit_agent.h"

#include <QWidget>

namespace corvask {

// The coding agent that co-wrote a commit: its symbol in its colour and its name, on one line.
class AgentLabel : public QWidget {
    Q_OBJECT

  public:
    explicit AgentLabel(CommitAgent agent, QWidget* parent = nullptr);

    CommitAgent agent() const { return m_agent; }
    static QString name(CommitAgent agent);
    static QString symbol(CommitAgent agent);
    static QString help(CommitAgent agent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    CommitAgent m_agent;
};

} // namespace corvask

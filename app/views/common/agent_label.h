#pragma once

#include "kit/history/commit_agent.h"

#include <QFont>
#include <QPointF>
#include <QString>
#include <QWidget>

class QPainter;

namespace corvask {

// Names the coding agent that co-wrote a commit: its symbol in its colour, then its name, in the
// font of the text it stands in.
class AgentLabel {
  public:
    explicit AgentLabel(CommitAgent agent) : agent(agent) {}

    static QString name(CommitAgent agent);
    static QString symbolName(CommitAgent agent);
    static QString toolTip(CommitAgent agent);

    qreal width(const QFont& font) const;
    // Draws the label on a line `height` high whose top-left corner is `origin`.
    void paint(QPainter* painter, QPointF origin, qreal height, const QFont& font, bool dark) const;

  private:
    CommitAgent agent;
};

// The label as a widget of its own, for layouts; it takes the widget's font.
class AgentLabelView : public QWidget {
    Q_OBJECT

  public:
    explicit AgentLabelView(CommitAgent agent, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    CommitAgent m_agent;
};

} // namespace corvask

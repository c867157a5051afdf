#pragma once

#include "kit/history/commit_agent.h"

#include <QFont>
#include <QPointF>
#include <QString>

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

} // namespace corvask

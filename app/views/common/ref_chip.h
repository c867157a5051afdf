#pragma once

#include "kit/history/commit_ref.h"

#include <QFont>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;

namespace corvask {

// A small chip naming one decoration of a commit (a branch, remote branch, tag or HEAD), with the
// branch or tag symbol where the kind has one. A name longer than `maxLength` characters is cut in
// the middle.
class RefChip {
  public:
    static constexpr qreal height = 17;

    RefChip(const CommitRef& ref, int maxLength) : ref(ref), maxLength(maxLength) {}

    // The name whole when it has at most `maxLength` characters (grapheme clusters); otherwise its
    // first (maxLength − 1) / 2 characters, "…", and as many of its last ones as make `maxLength`.
    static QString displayName(const QString& name, int maxLength);
    // The symbol drawn before the name; empty for a remote branch and a detached HEAD.
    static QString symbolName(CommitRef::Kind kind);
    static QString toolTip(CommitRef::Kind kind);
    static QFont font();

    // The chip's natural width; it is never drawn narrower.
    qreal width() const;
    // Draws the chip with its top-left corner at `origin`.
    void paint(QPainter* painter, QPointF origin, bool dark) const;

  private:
    const CommitRef& ref;
    int maxLength;
};

// The chip as a widget of its own, for layouts.
class RefChipView : public QWidget {
    Q_OBJECT

  public:
    RefChipView(const CommitRef& ref, int maxLength, QWidget* parent = nullptr);
    const CommitRef& ref() const { return m_ref; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    CommitRef m_ref;
    int m_maxLength;
};

} // namespace corvask

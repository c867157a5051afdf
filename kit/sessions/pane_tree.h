#pragma once

#include "kit/error.h"
#include "kit/json/uuid_text.h"
#include "kit/sessions/pane_axis.h"
#include "kit/sessions/pane_direction.h"
#include "kit/sessions/pane_rect.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QUuid>

#include <cmath>
#include <optional>

namespace corvask {

// How a pane identifier is stored in a tree's JSON form.
template <typename Id> struct PaneIdCoding;

template <> struct PaneIdCoding<QUuid> {
    static QJsonValue encode(const QUuid& id) { return UuidText::format(id); }
    static std::optional<QUuid> decode(const QJsonValue& value) {
        return value.isString() ? UuidText::parse(value.toString()) : std::nullopt;
    }
};

template <> struct PaneIdCoding<QString> {
    static QJsonValue encode(const QString& id) { return id; }
    static std::optional<QString> decode(const QJsonValue& value) {
        return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
    }
};

// The arrangement of the panes of a tab: leaves are panes holding one identifier each; a split divides its
// area along an axis into equal shares for its children. Every operation returns a new tree.
template <typename Id> class PaneTree {
  public:
    static PaneTree pane(Id id) {
        PaneTree tree;
        tree.paneId = std::move(id);
        return tree;
    }
    static PaneTree split(PaneAxis axis, QList<PaneTree> children) {
        PaneTree tree;
        tree.isSplitNode = true;
        tree.splitAxis = axis;
        tree.nodes = std::move(children);
        return tree;
    }

    bool isSplit() const { return isSplitNode; }
    const Id& id() const { return paneId; }                   // of a pane
    PaneAxis axis() const { return splitAxis; }               // of a split
    const QList<PaneTree>& children() const { return nodes; } // of a split

    // Depth first, children in order: left to right, top to bottom.
    QList<Id> ids() const {
        QList<Id> list;
        appendIds(list);
        return list;
    }

    bool contains(const Id& id) const { return ids().contains(id); }

    // Along the axis of the split that holds the target, a new sibling right after it; across it, the
    // target becomes a two-pane split. A target not in the tree changes nothing.
    PaneTree splitting(const Id& target, PaneAxis axis, const Id& newId) const {
        if (!isSplitNode) return paneId == target ? split(axis, {*this, pane(newId)}) : *this;
        if (splitAxis == axis) {
            const qsizetype at = nodes.indexOf(pane(target));
            if (at >= 0) {
                QList<PaneTree> children = nodes;
                children.insert(at + 1, pane(newId));
                return split(splitAxis, children);
            }
        }
        QList<PaneTree> children;
        for (const PaneTree& child : nodes)
            children.append(child.splitting(target, axis, newId));
        return split(splitAxis, children);
    }

    // Nothing when no pane remains. Splits left with one child dissolve into it, and a split that would
    // hold a split of its own axis takes over that split's children.
    std::optional<PaneTree> removing(const Id& id) const {
        if (!isSplitNode) return paneId == id ? std::nullopt : std::optional<PaneTree>(*this);
        QList<PaneTree> children;
        for (const PaneTree& child : nodes) {
            const std::optional<PaneTree> left = child.removing(id);
            if (!left) continue;
            if (left->isSplitNode && left->splitAxis == splitAxis)
                children.append(left->nodes);
            else
                children.append(*left);
        }
        if (children.isEmpty()) return std::nullopt;
        if (children.size() == 1) return children.first();
        return split(splitAxis, children);
    }

    // Each identifier's pane in the given area; for an identifier in several panes, the first in pane order.
    QHash<Id, PaneRect> rects(const PaneRect& area) const {
        QHash<Id, PaneRect> result;
        layOut(area, result);
        return result;
    }

    // The nearest pane in the direction that shares more than a sliver of the pane's edge; on equal gaps,
    // the one whose centre is closest across the direction; on a full tie, the first in pane order.
    std::optional<Id> neighbor(const Id& id, PaneDirection direction) const {
        constexpr double epsilon = 1e-9;
        const QHash<Id, PaneRect> all = rects(PaneRect{0, 0, 1, 1});
        const auto own = all.constFind(id);
        if (own == all.constEnd()) return std::nullopt;
        const double left = own->x, top = own->y, right = own->x + own->width, bottom = own->y + own->height;
        const double centreX = own->width * 0.5 + own->x, centreY = own->height * 0.5 + own->y;
        const bool sideways = direction == PaneDirection::left || direction == PaneDirection::right;
        std::optional<Id> best;
        double bestGap = 0, bestOffset = 0;
        for (const Id& candidate : ids()) {
            if (candidate == id) continue;
            const auto found = all.constFind(candidate);
            if (found == all.constEnd()) continue;
            const PaneRect& r = *found;
            const double l = r.x, t = r.y, rt = r.x + r.width, b = r.y + r.height;
            double gap = 0;
            switch (direction) {
            case PaneDirection::left:
                gap = left - rt;
                break;
            case PaneDirection::right:
                gap = l - right;
                break;
            case PaneDirection::up:
                gap = top - b;
                break;
            case PaneDirection::down:
                gap = t - bottom;
                break;
            }
            const bool overlaps = sideways ? t < bottom - epsilon && top + epsilon < b
                                           : l < right - epsilon && left + epsilon < rt;
            if (!overlaps || !(gap > -epsilon)) continue;
            const double offset =
                sideways ? std::abs((r.height * 0.5 + t) - centreY) : std::abs((r.width * 0.5 + l) - centreX);
            if (!best || gap < bestGap || (gap == bestGap && offset < bestOffset)) {
                best = candidate;
                bestGap = gap;
                bestOffset = offset;
            }
        }
        return best;
    }

    // The pane `offset` places further in pane order, wrapping both ways.
    std::optional<Id> cycled(const Id& id, qint64 offset) const {
        const QList<Id> order = ids();
        const qsizetype at = order.indexOf(id);
        if (at < 0) return std::nullopt;
        const qint64 n = order.size();
        return order.at(((at + offset % n) % n + n) % n);
    }

    // Saved trees cut down to the known identifiers, each placed once, in the saved order and shape; known
    // identifiers no tree places get a one-pane tree each at the end, in the known order.
    static QList<PaneTree> reconciled(const QList<PaneTree>& saved, const QList<Id>& known) {
        const QSet<Id> knownSet(known.cbegin(), known.cend());
        QSet<Id> placed;
        QList<PaneTree> result;
        for (const PaneTree& tree : saved) {
            std::optional<PaneTree> left = tree;
            for (const Id& id : tree.ids()) {
                if (knownSet.contains(id) && !placed.contains(id)) continue;
                left = left->removing(id);
                if (!left) break;
            }
            if (!left) continue;
            for (const Id& id : left->ids())
                placed.insert(id);
            result.append(*left);
        }
        for (const Id& id : known) {
            if (placed.contains(id)) continue;
            placed.insert(id);
            result.append(pane(id));
        }
        return result;
    }

    // {"pane":{"_0":id}} or {"split":{"_0":axis,"_1":[trees]}}.
    QJsonObject toJson() const {
        if (!isSplitNode)
            return QJsonObject{{QStringLiteral("pane"),
                                QJsonObject{{QStringLiteral("_0"), PaneIdCoding<Id>::encode(paneId)}}}};
        QJsonArray children;
        for (const PaneTree& child : nodes)
            children.append(child.toJson());
        return QJsonObject{
            {QStringLiteral("split"), QJsonObject{{QStringLiteral("_0"), PaneAxes::rawValue(splitAxis)},
                                                  {QStringLiteral("_1"), children}}}};
    }

    // Throws PlainError when the value is not a tree in that form; keys other than "pane" and "split" are
    // ignored.
    static PaneTree fromJson(const QJsonValue& value) {
        if (!value.isObject()) throw PlainError(QStringLiteral("Expected an object for a pane tree."));
        const QJsonObject object = value.toObject();
        const bool hasPane = object.contains(QLatin1String("pane"));
        const bool hasSplit = object.contains(QLatin1String("split"));
        if (hasPane == hasSplit)
            throw PlainError(QStringLiteral("Invalid number of keys found, expected one."));
        const QJsonValue payload = object.value(hasPane ? QLatin1String("pane") : QLatin1String("split"));
        if (!payload.isObject())
            throw PlainError(QStringLiteral("Expected an object for a pane tree's payload."));
        const QJsonObject fields = payload.toObject();
        const auto field = [&](const char* key) {
            const QJsonValue found = fields.value(QLatin1String(key));
            if (found.isUndefined())
                throw PlainError(QStringLiteral("No value for the key \"%1\".").arg(QLatin1String(key)));
            return found;
        };
        if (hasPane) {
            const std::optional<Id> id = PaneIdCoding<Id>::decode(field("_0"));
            if (!id) throw PlainError(QStringLiteral("The pane's identifier does not decode."));
            return pane(*id);
        }
        const QJsonValue axisText = field("_0");
        const std::optional<PaneAxis> axis =
            axisText.isString() ? PaneAxes::fromRawValue(axisText.toString()) : std::nullopt;
        if (!axis)
            throw PlainError(QStringLiteral("Not a pane axis: %1").arg(axisText.toVariant().toString()));
        const QJsonValue list = field("_1");
        if (!list.isArray()) throw PlainError(QStringLiteral("Expected an array of pane trees."));
        QList<PaneTree> children;
        for (const QJsonValue& child : list.toArray())
            children.append(fromJson(child));
        return split(*axis, children);
    }

    friend bool operator==(const PaneTree& a, const PaneTree& b) {
        if (a.isSplitNode != b.isSplitNode) return false;
        return a.isSplitNode ? a.splitAxis == b.splitAxis && a.nodes == b.nodes : a.paneId == b.paneId;
    }

    friend size_t qHash(const PaneTree& tree, size_t seed = 0) {
        if (!tree.isSplitNode) return qHashMulti(seed, 0, tree.paneId);
        size_t hash = qHashMulti(seed, 1, PaneAxes::rawValue(tree.splitAxis));
        for (const PaneTree& child : tree.nodes)
            hash = qHash(child, hash);
        return hash;
    }

  private:
    PaneTree() = default;

    void appendIds(QList<Id>& list) const {
        if (!isSplitNode) {
            list.append(paneId);
            return;
        }
        for (const PaneTree& child : nodes)
            child.appendIds(list);
    }

    void layOut(const PaneRect& area, QHash<Id, PaneRect>& result) const {
        if (!isSplitNode) {
            if (!result.contains(paneId)) result.insert(paneId, area);
            return;
        }
        const double n = double(nodes.size());
        for (qsizetype i = 0; i < nodes.size(); ++i) {
            const double at = double(i);
            const PaneRect share =
                splitAxis == PaneAxis::horizontal
                    ? PaneRect{area.x + (area.width * at) / n, area.y, area.width / n, area.height}
                    : PaneRect{area.x, area.y + (area.height * at) / n, area.width, area.height / n};
            nodes.at(i).layOut(share, result);
        }
    }

    bool isSplitNode = false;
    Id paneId{};
    PaneAxis splitAxis = PaneAxis::horizontal;
    QList<PaneTree> nodes;
};

} // namespace corvask

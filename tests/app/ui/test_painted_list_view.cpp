#include "app/ui/painted_list_view.h"
#include "support/widgets_test_main.h"

#include <QScrollBar>
#include <QSet>
#include <QTest>

using namespace corvask;

namespace {

// Content y and the row found there.
using RowsAt = QList<std::pair<int, int>>;

// Rows of the heights given, recording which it is asked to paint and how often for a height.
class RowsOfHeights final : public PaintedListView {
  public:
    RowsOfHeights(int uniform, QList<int> heights) : m_heights(std::move(heights)) {
        if (uniform) setUniformRowHeight(uniform);
        setContentMargins(QMargins(4, 3, 4, 8));
        setRowSpacing(2);
    }

    void setHeights(QList<int> heights) {
        m_heights = std::move(heights);
        rowsChanged();
    }

    void appendHeights(const QList<int>& heights) {
        m_heights += heights;
        rowsAppended();
    }
    void changeHeight(int row, int height, int keptRow) {
        m_heights[row] = height;
        setRowHeight(row, height, keptRow);
    }

    QSet<int> painted;
    mutable int heightsAsked = 0;

  protected:
    int rowCount() const override { return int(m_heights.size()); }
    Row row(int index) const override {
        Row row;
        row.name = QString::number(index);
        return row;
    }
    bool activateRow(int) override { return false; }
    int heightOfRow(int index) const override {
        ++heightsAsked;
        return m_heights[index];
    }
    void paintRow(QPainter&, int index, const QRect&) override { painted.insert(index); }

  private:
    QList<int> m_heights;
};

} // namespace

class PaintedListViewTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void rowsAreFoundScrolledAndHovered_data() {
        QTest::addColumn<int>("uniform");
        QTest::addColumn<QList<int>>("heights");
        // Content y → the row there, -1 in the margins, the gaps and past the last row.
        QTest::addColumn<RowsAt>("rowsAt");
        QTest::addColumn<int>("scrollRange");
        // A row in sight two rows down from the first: hovering it after the first repaints only those.
        QTest::addColumn<int>("far");

        // Rows at 3–12, 15–44, 47–66 and 69–98; the content ends 8 below the last spacing at 109.
        QTest::newRow("mixed heights")
            << 0 << QList<int>{10, 30, 20, 30}
            << RowsAt{{2, -1},  {3, 0},  {12, 0}, {13, -1}, {14, -1}, {15, 1},   {44, 1},
                      {45, -1}, {47, 2}, {66, 2}, {98, 3},  {99, -1}, {100, -1}, {108, -1}}
            << 109 - 60 << 2;
        // Rows every 12 from 3; six of them end at 63 + 8.
        QTest::newRow("one height") << 10 << QList<int>{10, 10, 10, 10, 10, 10}
                                    << RowsAt{{2, -1},  {3, 0},  {12, 0}, {13, -1}, {15, 1},  {60, 4},
                                              {61, -1}, {63, 5}, {72, 5}, {73, -1}, {75, -1}, {82, -1}}
                                    << 83 - 60 << 2;
    }

    void rowsAreFoundScrolledAndHovered() {
        QFETCH(int, uniform);
        QFETCH(QList<int>, heights);
        QFETCH(RowsAt, rowsAt);
        QFETCH(int, scrollRange);
        QFETCH(int, far);

        RowsOfHeights list(uniform, heights);
        list.resize(100, 60);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QScrollBar* bar = list.verticalScrollBar();
        QCOMPARE(bar->maximum(), scrollRange);
        QCOMPARE(bar->pageStep(), 60);
        if (uniform) QCOMPARE(list.heightsAsked, 0);

        // Each point seen from a scroll position that has it in sight, so scrolling is reckoned too.
        for (const auto& [y, expected] : rowsAt) {
            bar->setValue(y - 30);
            const int viewY = y - bar->value();
            QVERIFY(viewY >= 0 && viewY < 60);
            QCOMPARE(list.rowAt(QPoint(50, viewY)), expected);
            if (expected >= 0) {
                QVERIFY(list.rowRect(expected).contains(QPoint(50, viewY)));
                // The side margins belong to no row.
                QCOMPARE(list.rowAt(QPoint(3, viewY)), -1);
                QCOMPARE(list.rowAt(QPoint(list.viewport()->width() - 4, viewY)), -1);
            }
        }

        // Hovering a row and then another repaints those two, not the row between.
        bar->setValue(0);
        QTest::mouseMove(list.viewport(), list.rowRect(0).center());
        QCOMPARE(list.hovered(), 0);
        list.viewport()->repaint();
        list.painted.clear();
        QTest::mouseMove(list.viewport(), list.rowRect(far).center());
        QCOMPARE(list.hovered(), far);
        QTRY_VERIFY(list.painted.contains(far));
        QCOMPARE(list.painted, (QSet<int>{0, far}));

        // Scrolling under a still pointer moves the hover with the content.
        const QPoint pointer = list.rowRect(far).center();
        bar->setValue(12);
        QVERIFY(list.hovered() != far);
        QCOMPARE(list.hovered(), list.rowAt(pointer));
        bar->setValue(0);
        QCOMPARE(list.hovered(), far);

        // New rows under a still pointer: the one under it now is hovered, none once no row is there.
        list.setHeights(heights);
        QCOMPARE(list.hovered(), far);
        list.setHeights(heights.mid(0, far));
        QCOMPARE(list.hovered(), -1);
        QCOMPARE(bar->maximum(), 0);

        // Leaving the list clears the hover.
        QTest::mouseMove(list.viewport(), list.rowRect(1).center());
        QCOMPARE(list.hovered(), 1);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(list.viewport(), &leave);
        QCOMPARE(list.hovered(), -1);
    }

    // A list that grows at its end and measures rows one at a time lays them out as a list built
    // whole from the final heights would, asking only the new rows' heights.
    void rowsGrowAndChangeInPlace() {
        RowsOfHeights list(0, {10, 30, 20, 30});
        list.resize(100, 60);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        auto sameAsBuiltWhole = [&](const QList<int>& heights) {
            const RowsOfHeights whole(0, heights);
            QCOMPARE(list.contentHeight(), whole.contentHeight());
            for (int row = 0; row < heights.size(); ++row) {
                QCOMPARE(list.contentRowRect(row).top(), whole.contentRowRect(row).top());
                QCOMPARE(list.contentRowRect(row).height(), heights[row]);
            }
            QCOMPARE(list.verticalScrollBar()->maximum(), whole.contentHeight() - 60);
        };

        list.heightsAsked = 0;
        list.appendHeights({40, 10});
        QCOMPARE(list.heightsAsked, 2);
        sameAsBuiltWhole({10, 30, 20, 30, 40, 10});
        QCOMPARE(list.rowAt(list.rowRect(5).center()), 5);

        // A row above the one kept grows: the kept row stays put on screen, the scroll value moves.
        QScrollBar* bar = list.verticalScrollBar();
        bar->setValue(50);
        const QRect kept = list.rowRect(3);
        list.changeHeight(0, 25, 3);
        QCOMPARE(list.rowRect(3), kept);
        QCOMPARE(bar->value(), 65);
        sameAsBuiltWhole({25, 30, 20, 30, 40, 10});
        // Without a kept row the value stays and the content under it moves.
        list.changeHeight(4, 5, -1);
        QCOMPARE(bar->value(), 65);
        sameAsBuiltWhole({25, 30, 20, 30, 5, 10});
        QCOMPARE(list.heightsAsked, 2);
    }
};

CORVASK_WIDGETS_TEST_MAIN(PaintedListViewTest)
#include "test_painted_list_view.moc"

/*
 * Compares the offsets, row lookups and total kept by RowOffsets with sums added up afresh from a
 * plain vector of heights. Both sides start from the same random heights and receive the same
 * changes, and all rows are compared again after each change.
 */
#include "app/ui/row_offsets.h"

#include <QRandomGenerator>
#include <QTest>

using namespace corvask;

class RowOffsetsTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Against plain sums, through a run of height changes, zero heights included; the list is
    // reset with some of its rows and grows to the rest, as a list built in steps does.
    void agreesWithPlainSums_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("reset");
        // With 17 rows, the reset takes 17, 0 or 5 of them and append() brings the rest.
        for (const int count : {0, 1, 2, 3, 17, 64, 1000})
            for (const int reset : {count, 0, count / 3})
                QTest::addRow("%d rows, %d reset", count, reset) << count << reset;
    }
    void agreesWithPlainSums() {
        QFETCH(int, count);
        QFETCH(int, reset);
        // The fixed seed repeats the same heights in every run.
        QRandomGenerator random(7);
        {
            std::vector<int> heights;
            for (int i = 0; i < count; ++i)
                heights.push_back(int(random.bounded(4)) * 10);
            RowOffsets offsets;
            offsets.reset(std::vector<int>(heights.begin(), heights.begin() + reset));
            for (int row = reset; row < count; ++row)
                offsets.append(heights[size_t(row)]);
            for (int step = 0; step < 50; ++step) {
                if (count > 0) {
                    const int row = int(random.bounded(count));
                    heights[size_t(row)] = int(random.bounded(5)) * 7;
                    offsets.setHeight(row, heights[size_t(row)]);
                }
                qint64 sum = 0;
                for (int row = 0; row < count; ++row) {
                    QCOMPARE(offsets.offset(row), sum);
                    // A row of height zero covers no y and shares its offset with the row after
                    // it, so no lookup can be expected to find it.
                    if (heights[size_t(row)] > 0) {
                        QCOMPARE(offsets.rowAt(sum), row);
                        QCOMPARE(offsets.rowAt(sum + heights[size_t(row)] - 1), row);
                    }
                    sum += heights[size_t(row)];
                }
                QCOMPARE(offsets.total(), sum);
            }
            // A y outside the content gives the nearest end's row; without rows both ends give -1.
            QCOMPARE(offsets.rowAt(-5), count ? 0 : -1);
            QCOMPARE(offsets.rowAt(offsets.total() + 100), count - 1);
        }
    }
};

QTEST_GUILESS_MAIN(RowOffsetsTest)
#include "test_row_offsets.moc"

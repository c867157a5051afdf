/*
 * Checks the arithmetic that puts a kept window rectangle back onto the screens present now, and
 * the stored form of that rectangle. Both tests work on plain values, so no window or real screen
 * is involved. The first is driven by a table of kept rectangles, screen lists and expected
 * results; the second takes a place through data() and fromData() and then feeds in damaged bytes.
 */
#include "app/shell/window_place.h"

#include <QTest>

using namespace corvask;

class WindowPlaceTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // A kept place comes back as it was on a screen that holds it, and onto a screen there is when
    // none holds it whole; never larger than that screen below its title bar, nor smaller than least.
    void aPlaceComesBackOnAScreenThereIs_data() {
        QTest::addColumn<QRect>("kept");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QRect>("placed");
        const QRect laptop(0, 0, 1440, 900);
        const QRect monitor(1440, 0, 1920, 1080);
        QTest::newRow("held by its screen")
            << QRect(101, 80, 1100, 700) << QList{laptop} << QRect(101, 80, 1100, 700);
        QTest::newRow("on the second screen")
            << QRect(1600, 100, 1200, 800) << QList{laptop, monitor} << QRect(1600, 100, 1200, 800);
        // The right edge must not pass 1440, so x becomes 1440 - 1200 = 240; y stays, as 100 + 800
        // = 900 just fits.
        QTest::newRow("that screen gone")
            << QRect(1600, 100, 1200, 800) << QList{laptop} << QRect(240, 100, 1200, 800);
        // Of its 600 pixels of width, 140 lie on the laptop and 460 on the monitor, so the monitor
        // takes it whole.
        QTest::newRow("mostly on the second screen")
            << QRect(1300, 200, 600, 400) << QList{laptop, monitor} << QRect(1440, 200, 600, 400);
        // The 40 pixels of title bar come off the height: 900 - 40 = 860.
        QTest::newRow("larger than the screen")
            << QRect(0, 0, 1920, 1080) << QList{laptop} << QRect(0, 40, 1440, 860);
        QTest::newRow("above the screen")
            << QRect(300, -500, 600, 400) << QList{laptop} << QRect(300, 40, 600, 400);
        // The least size wins over the screen, even though 400 by 300 does not fit in 300 by 200.
        QTest::newRow("no smaller than least")
            << QRect(5000, 0, 1100, 700) << QList{QRect(0, 0, 300, 200)} << QRect(0, 40, 400, 300);
    }
    void aPlaceComesBackOnAScreenThereIs() {
        QFETCH(QRect, kept);
        QFETCH(QList<QRect>, screens);
        QTEST(WindowPlace{kept}.fitted(screens, 40, QSize(400, 300)), "placed");
    }

    void keptDataReadsBackAndDamageReadsAsNone() {
        // A negative x is valid, as on a screen to the left of the main one.
        const WindowPlace place{QRect(-20, 35, 1100, 700), true};
        QCOMPARE(WindowPlace::fromData(place.data()), std::optional(place));
        for (const QByteArray& damaged : {QByteArray(), QByteArray("{\"x\":1}"), QByteArray("not json"),
                                          QByteArray("{\"x\":1,\"y\":2,\"width\":0,\"height\":5}")})
            QVERIFY2(!WindowPlace::fromData(damaged), damaged.constData());
    }
};

// QRect and QSize need no GUI application, so a core one is enough.
QTEST_GUILESS_MAIN(WindowPlaceTest)
#include "test_window_place.moc"

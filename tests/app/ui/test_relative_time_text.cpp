/*
 * Checks that a label telling how long ago a date was takes its text from the shared minute
 * ticker, and that the ticker runs for visible labels only. The tests replace the ticker's clock
 * with the member now, so each sets now before it shows a label or calls tick() by hand. Where the
 * text is not "just now", the expected one comes from RelativeTime::string for the same two times.
 */
#include "app/ui/minute_ticker.h"
#include "app/ui/relative_time_text.h"
#include "kit/history/relative_time.h"
#include "support/widgets_test_main.h"

#include <QTimeZone>
#include <QVBoxLayout>

using namespace corvask;

namespace {

// Half past a minute, so that age and clock turn at different moments: 60 s of age are reached at
// 12:01:30, the clock's full minutes at 12:01:00 and 12:02:00.
const QDateTime base = QDateTime(QDate(2026, 3, 10), QTime(12, 0, 30), QTimeZone::utc());

} // namespace

class RelativeTimeTextTest : public QObject {
    Q_OBJECT

    QDateTime now;

  private Q_SLOTS:
    // The locale is fixed because the expected texts are built with QLocale(). The clock reads now
    // at every call, so assigning now is enough to move time.
    void initTestCase() {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        MinuteTicker::shared().setClock([this] { return now; });
    }

    void showsTheTextForNow_data() {
        QTest::addColumn<int>("secondsAgo");
        QTest::addColumn<QString>("text");
        QTest::newRow("59 s") << 59 << "just now";
        QTest::newRow("60 s") << 60 << RelativeTime::string(base, base.addSecs(60), QLocale());
        QTest::newRow("in the future") << -5 << "just now";
    }
    void showsTheTextForNow() {
        QFETCH(int, secondsAgo);
        QFETCH(QString, text);
        now = base.addSecs(secondsAgo);
        RelativeTimeText label(base);
        label.show();
        QCOMPARE(label.text(), text);
        QCOMPARE(label.textFormat(), Qt::PlainText);
        QVERIFY(!text.isEmpty());
        // Were RelativeTime::string to say "just now" at 60 s, label and expectation would still
        // agree; this catches it.
        QVERIFY(text != QLatin1String("just now") || secondsAgo < 60);
    }

    void changesAtTheFirstFullMinuteAMinuteAfterTheDate() {
        MinuteTicker& ticker = MinuteTicker::shared();
        now = base.addSecs(20); // 12:00:50
        RelativeTimeText label(base);
        label.show();
        QCOMPARE(label.text(), QStringLiteral("just now"));
        QVERIFY(ticker.isActive());
        QCOMPARE(ticker.nextTickIn(), 10 * 1000);

        now = QDateTime(QDate(2026, 3, 10), QTime(12, 1, 0), QTimeZone::utc());
        ticker.tick();
        QCOMPARE(label.text(), QStringLiteral("just now"));
        QCOMPARE(ticker.nextTickIn(), 60 * 1000);

        // The age passes 60 s between two ticks, so this tick, at 90 s, is the first to show it.
        now = QDateTime(QDate(2026, 3, 10), QTime(12, 2, 0), QTimeZone::utc());
        ticker.tick();
        QCOMPARE(label.text(), RelativeTime::string(base, now, QLocale()));
        QVERIFY(label.text() != QLatin1String("just now"));
    }

    void oneTimerServesTheVisibleTextsOnly() {
        MinuteTicker& ticker = MinuteTicker::shared();
        now = base.addSecs(10);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* first = new RelativeTimeText(base);
        auto* second = new RelativeTimeText(base.addSecs(-3600));
        auto* hidden = new RelativeTimeText(base);
        layout->addWidget(first);
        layout->addWidget(second);
        layout->addWidget(hidden);
        // Hidden explicitly, so window.show() leaves it out and it gets no text until shown
        // itself.
        hidden->setVisible(false);
        window.show();
        QCOMPARE(ticker.listenerCount(), 2);

        now = base.addSecs(600);
        ticker.tick();
        QCOMPARE(first->text(), RelativeTime::string(base, now, QLocale()));
        QCOMPARE(second->text(), RelativeTime::string(base.addSecs(-3600), now, QLocale()));
        QCOMPARE(hidden->text(), QString());

        // Shown later, it catches up at once.
        hidden->setVisible(true);
        QCOMPARE(hidden->text(), first->text());

        window.hide();
        QCOMPARE(ticker.listenerCount(), 0);
        QVERIFY(!ticker.isActive());
    }
};

CORVASK_WIDGETS_TEST_MAIN(RelativeTimeTextTest)
#include "test_relative_time_text.moc"

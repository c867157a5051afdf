#include "kit/history/relative_time.h"
#include "support/isolation.h"

#include <QTimeZone>

using namespace corvask;

class RelativeTimeTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void textsForAFixedClock() {
        // Sunday, 15 March 2026, noon UTC.
        const QDateTime now(QDate(2026, 3, 15), QTime(12, 0), Qt::UTC);
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        const QLocale german(QLocale::German, QLocale::Germany);
        struct Case {
            qint64 secondsBefore;
            const QLocale& locale;
            const char* expected;
        };
        constexpr qint64 minute = 60, hour = 60 * minute, day = 24 * hour;
        const Case cases[] = {
            {-300, english, "just now"},
            {0, english, "just now"},
            {59, english, "just now"},
            {60, english, "1 min. ago"},
            {59 * minute + 59, english, "59 min. ago"},
            {3 * hour, english, "3 hr. ago"},
            {day, english, "yesterday"},
            {2 * day - 1, english, "yesterday"},
            {2 * day, english, "2 days ago"},
            {8 * day, english, "last wk."},
            {21 * day, english, "3 wk. ago"},
            {40 * day, english, "last mo."},
            {400 * day, english, "last yr."},
            {3 * 366 * day, english, "3 yr. ago"},
            {59, german, "just now"},
            {day, german, "gestern"},
            {2 * day, german, "vorgestern"},
            {5 * hour, german, "vor 5 Std."},
            // Worded in German just before: each locale keeps its own wordings.
            {2 * day, english, "2 days ago"},
        };
        for (const Case& c : cases) {
            const QDateTime date = now.addSecs(-c.secondsBefore);
            QCOMPARE(RelativeTime::string(date, now, c.locale), QString::fromUtf8(c.expected));
        }
    }

    void calendarUnitsFollowNowsTimeZone() {
        // Berlin moves its clocks forward on 29 March 2026: from 11:00 the day before to 11:30
        // is a calendar day there, but only 23.5 hours.
        const QTimeZone berlin("Europe/Berlin");
        const QDateTime date(QDate(2026, 3, 28), QTime(11, 0), berlin);
        const QDateTime now(QDate(2026, 3, 29), QTime(11, 30), berlin);
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        QCOMPARE(RelativeTime::string(date, now, english), QStringLiteral("yesterday"));
        QCOMPARE(RelativeTime::string(date.toUTC(), now.toUTC(), english), QStringLiteral("23 hr. ago"));
    }
};

CORVASK_TEST_MAIN(RelativeTimeTest)
#include "test_relative_time.moc"

#include "kit/history/date_text.h"
#include "support/isolation.h"

#include <QTimeZone>

using namespace corvask;

class DateTextTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // The abbreviated style names the month and keeps the date's own offset, whatever the process's zone.
    void abbreviatedDateAndShortTime_data() {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        const QDateTime utc(QDate(2026, 3, 5), QTime(15, 4), Qt::UTC);
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("american") << utc << english << "Mar 5, 2026, 3:04 PM";
        QTest::newRow("german") << utc << QLocale(QLocale::German, QLocale::Germany) << "05.03.2026, 15:04";
        QTest::newRow("british") << utc << QLocale(QLocale::English, QLocale::UnitedKingdom)
                                 << "5 Mar 2026, 15:04";
        QTest::newRow("an offset that moves the day")
            << utc.toOffsetFromUtc(10 * 3600) << english << "Mar 6, 2026, 1:04 AM";
    }
    void abbreviatedDateAndShortTime() {
        QFETCH(QDateTime, date);
        QFETCH(QLocale, locale);
        QFETCH(QString, text);
        // ICU sets the day period apart with a narrow no-break space.
        QCOMPARE(DateText::abbreviated(date, locale).replace(QChar(0x202f), QLatin1Char(' ')), text);
    }

    // One locale asked for again and again, as the history does, still reads each date in its own offset.
    void eachDateOfOneLocaleKeepsItsOwnOffset() {
        const QDateTime utc(QDate(2026, 3, 5), QTime(15, 4), Qt::UTC);
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        const auto shown = [&](const QDateTime& date) {
            return DateText::abbreviated(date, english).replace(QChar(0x202f), QLatin1Char(' '));
        };
        QCOMPARE(shown(utc.toOffsetFromUtc(10 * 3600)), QStringLiteral("Mar 6, 2026, 1:04 AM"));
        QCOMPARE(shown(utc), QStringLiteral("Mar 5, 2026, 3:04 PM"));
        QCOMPARE(shown(utc.toOffsetFromUtc(-8 * 3600)), QStringLiteral("Mar 5, 2026, 7:04 AM"));
    }
};

CORVASK_TEST_MAIN(DateTextTest)
#include "test_date_text.moc"

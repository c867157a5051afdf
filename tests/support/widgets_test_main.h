/*
 * Supplies the whole `main` of a widget test program as a macro: it prepares the application, runs
 * the test class and winds down what the tests left behind. The test result is held until that is
 * done and then becomes the exit code.
 */
#pragma once

#include "app/model/git_pool.h"
#include "app/terminal/pty_shutdown.h"
#include "app/ui/control_rim_style.h"
#include "support/isolation.h"

#include <QApplication>

/* The platform is set before the application is built, because construction reads it; a value
   already in the environment wins over "offscreen". Queued events, terminals and pools are dealt
   with while the application and the test object both still exist, as locals are destroyed only on
   return, the test first. */
#define CORVASK_WIDGETS_TEST_MAIN(TestClass)                                                                 \
    int main(int argc, char** argv) {                                                                        \
        qputenv("QT_QPA_PLATFORM",                                                                           \
                qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen")).toUtf8());              \
        QApplication app(argc, argv);                                                                        \
        corvask::testing::isolate();                                                                         \
        corvask::ControlRimStyle::install();                                                                 \
        TestClass test;                                                                                      \
        const int failures = QTest::qExec(&test, argc, argv);                                                \
        /* What the last test left queued (the waiters of a model it ended) runs, as it would */             \
        /* in a program that goes on. */                                                                     \
        QCoreApplication::sendPostedEvents();                                                                \
        corvask::PtyShutdown::endAll();                                                                      \
        corvask::drainPools();                                                                               \
        return failures;                                                                                     \
    }

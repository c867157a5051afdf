#pragma once

#include <QCoreApplication>
#include <QString>
#include <QTest>

namespace corvask::testing {

// Gives the whole test process a private HOME, XDG folders and git configuration (identity,
// init.defaultBranch=main, no signing, file protocol allowed), fixed commit dates, and a fixed
// login environment, so no test reads the developer's shell start-up files or settings.
void isolate();

// The private home folder made by isolate().
QString home();

// Makes a link to git in `folder` the whole of this process's PATH, so git finds none of its
// extensions (such as git-lfs) there. Call before isolate(): the login environment is captured once
// per process.
void useGitAlone(const QString& folder);

// Writes a small executable script (for fake shells and fake tools) and returns its path.
QString writeScript(const QString& folder, const QString& name, const QByteArray& body);

} // namespace corvask::testing

#define CORVASK_TEST_MAIN(TestClass)                                                                         \
    int main(int argc, char** argv) {                                                                        \
        QCoreApplication app(argc, argv);                                                                    \
        corvask::testing::isolate();                                                                         \
        TestClass test;                                                                                      \
        return QTest::qExec(&test, argc, argv);                                                              \
    }

#ifdef CORVASK_BENCH_WIDGETS

#include "bench/bench.h"

#include "app/model/recent_repositories.h"
#include "app/model/repository_registry.h"
#include "app/sessions/session_store.h"
#include "app/sessions/store_session_access.h"
#include "app/sessions/terminal_session.h"
#include "app/switcher/switcher_panel.h"
#include "app/switcher/switcher_view.h"
#include "kit/process/environment.h"
#include "kit/process/shell_environment.h"
#include "support/registered_model.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QStringListModel>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace corvask::bench {
namespace {

// The switcher toggled open over running sessions of several repositories and some other recent
// folders, up to its first painted frame, against a list view made and painted over the same rows.
void switcherOpen(const Context& context) {
    PrivateHome home;
    QTemporaryDir folder;
    // Each session's "login shell" only waits, so the sessions stay running and cost nothing.
    const QString sleeper = folder.filePath(QStringLiteral("sleeper"));
    {
        // The block closes the file before a session runs it, as Linux refuses to execute a file
        // that is still open for writing.
        QFile out(sleeper);
        if (!out.open(QIODevice::WriteOnly)) std::abort();
        out.write("#!/bin/sh\nexec sleep 600\n");
        out.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray savedShell = qgetenv("SHELL");
    qputenv("SHELL", sleeper.toLocal8Bit());
    // Comes after SHELL is changed, so that the environment it fixes names the sleeper.
    ShellEnvironment::useFixed(ProcessEnvironment::current());
    RepositoryRegistry::shared().setSessionsFactory(StoreSessionAccess::factory());

    const int repositories = context.size(10, 2), perRepository = context.size(5, 2),
              others = context.size(10, 2);
    QList<QUrl> recents;
    QStringList titles;
    std::vector<std::shared_ptr<TerminalSession>> sessions;
    for (int r = 0; r < repositories + others; ++r) {
        const QString root = folder.filePath(QStringLiteral("repo%1").arg(r));
        QDir().mkpath(root + QStringLiteral("/.git"));
        recents << QUrl::fromLocalFile(root);
        // Folders past the repositories are only recents and get one title each, while a
        // repository gets one per session: 10 × 5 + 10 makes 60 titles with the larger sizes, 2 ×
        // 2 + 2 makes 6 with the smaller.
        if (r >= repositories) {
            titles << QStringLiteral("repo%1").arg(r);
            continue;
        }
        testing::RegisteredModel model = RepositoryRegistry::shared().model(root);
        for (int s = 0; s < perRepository; ++s) {
            sessions.push_back(SessionStore::of(*model).open(SessionKind::shell, root, true));
            titles << QStringLiteral("Shell repo%1 · repo%1").arg(r);
        }
    }
    RecentRepositories::shared().setUrls(recents);

    SwitcherPanel& panel = SwitcherPanel::shared();
    QImage screen(SwitcherPanel::panelWidth, SwitcherPanel::panelHeight, QImage::Format_ARGB32_Premultiplied);
    QStringListModel source(titles);
    const auto [ours, peer] = medianPairMs(
        context.quick ? 3 : 21,
        [&] {
            panel.toggleSwitcher();
            QPainter painter(&screen);
            panel.window()->render(&painter);
            painter.end();
            // Closes the shared panel again so that the next run's toggle opens it; this closing
            // is timed as well.
            panel.toggleSwitcher();
        },
        [&] {
            QListView view;
            view.setModel(&source);
            view.resize(680, 400);
            view.show();
            QPainter painter(&screen);
            view.render(&painter);
        });
    // A different row count means the two sides did not draw equal lists. It is only printed, and
    // the result is still reported.
    const int rows = panel.view() ? int(panel.view()->rows().size()) : 0;
    if (rows != int(titles.size()))
        std::fprintf(stderr, "switcher-open: %d rows, not %d\n", rows, int(titles.size()));

    for (const auto& session : sessions)
        session->stop();
    // qgetenv gives an empty array for an unset variable, so an empty value is taken as unset.
    if (savedShell.isEmpty())
        qunsetenv("SHELL");
    else
        qputenv("SHELL", savedShell);
    report(QStringLiteral("switcher-open"), ours, peer, 2, QStringLiteral("QListView"));
}

} // namespace

CORVASK_BENCHMARK("switcher-open", switcherOpen);

} // namespace corvask::bench

#endif

#pragma once

#include "app/model/window_opener.h"
#include "app/platform/folder_chooser.h"
#include "app/shell/corvask_app.h"
#include "app/ui/alerts.h"

#include <QCoreApplication>
#include <QList>
#include <QStringList>
#include <memory>

namespace corvask::testing {

// Answers folder panels from a list, in order; nothing left means Cancel.
class FakeFolderChooser : public FolderChooser {
  public:
    QList<std::optional<QString>> answers;
    QList<Request> asked;

    QCoro::Task<std::optional<QString>> chooseFolder(Request request) override {
        asked.append(request);
        co_return answers.isEmpty() ? std::nullopt : answers.takeFirst();
    }
};

// Records every alert; ask() answers with the chosen button's index.
class FakeAlerts : public Alerts {
  public:
    struct Shown {
        QString message;
        QString informative;
        QStringList buttons;
    };
    QList<Shown> shown;
    int answer = 0;

    void inform(const QString& message, const QString& informative) override {
        shown.append({message, informative, {}});
    }
    int ask(const QString& message, const QString& informative, const QStringList& buttons) override {
        shown.append({message, informative, buttons});
        return answer;
    }
};

// A fresh application object whose panels and alerts are the fakes above, with an empty opener.
struct FakeShell {
    std::unique_ptr<CorvaskApp> app;
    FakeFolderChooser* chooser = nullptr;
    FakeAlerts* alerts = nullptr;
    // How often the program would have ended its event loop.
    int exits = 0;

    FakeShell() {
        QCoreApplication::setOrganizationName(QStringLiteral("corvask"));
        QCoreApplication::setApplicationName(QStringLiteral("corvask"));
        WindowOpener::shared() = WindowOpener();
        app = std::make_unique<CorvaskApp>([this] { ++exits; });
        auto fakeChooser = std::make_unique<FakeFolderChooser>();
        auto fakeAlerts = std::make_unique<FakeAlerts>();
        chooser = fakeChooser.get();
        alerts = fakeAlerts.get();
        app->setFolderChooser(std::move(fakeChooser));
        app->setAlerts(std::move(fakeAlerts));
    }
};

} // namespace corvask::testing

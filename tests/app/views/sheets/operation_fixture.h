#pragma once

#include "app/model/operation_status.h"
#include "app/model/repository_events.h"
#include "app/model/repository_fixture.h"
#include "app/model/scripted_sessions.h"
#include "app/model/worktree_state.h"
#include "app/ui/tokens.h"
#include "app/views/sheets/fact.h"
#include "app/views/sheets/operation_sheet.h"
#include "app/views/sheets/sheet_buttons.h"
#include "kit/history/log_scope.h"
#include "support/artefacts.h"
#include "support/model_reads.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace corvask::testing {

// Shows a sheet the way a presentation does: inset by 20 on every side, at a fixed width. Counts the
// sheet's own closings.
struct Presented {
    QWidget frame;
    int dismissed = 0;

    SheetDismiss dismiss() {
        return [this] { ++dismissed; };
    }
    template <typename Sheet> Sheet* show(Sheet* sheet, int width = 460) {
        auto* layout = new QVBoxLayout(&frame);
        layout->setContentsMargins(20, 20, 20, 20);
        layout->addWidget(sheet);
        frame.setFixedWidth(width);
        frame.show();
        return sheet;
    }
    // Light and dark pictures of the sheet as it is now.
    void grab(const QString& name) {
        for (bool dark : {false, true}) {
            Tokens::forceAppearance(&frame, dark);
            frame.adjustSize();
            QCoreApplication::processEvents();
            QVERIFY(
                saveGrab(frame, name + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"))));
        }
        Tokens::forceAppearance(&frame, false);
    }
};

inline QStringList factTexts(const OperationSheet& sheet) {
    QStringList texts;
    for (const Fact* fact : sheet.facts())
        texts << fact->text();
    return texts;
}

inline QStringList warnings(const OperationSheet& sheet) {
    QStringList texts;
    for (const Fact* fact : sheet.facts())
        if (fact->warning()) texts << fact->text();
    return texts;
}

// The action buttons in their order, with the default one marked by a leading "*".
inline QStringList actionTitles(const OperationSheet& sheet) {
    QStringList titles;
    if (!sheet.buttons()) return titles;
    for (const QPushButton* button : sheet.buttons()->actions())
        titles << (button->isDefault() ? QStringLiteral("*") : QString()) + button->text();
    return titles;
}

inline QStringList radioTitles(const QWidget& sheet) {
    QStringList titles;
    for (const QRadioButton* radio : sheet.findChildren<QRadioButton*>())
        if (radio->isVisible())
            titles << (radio->isChecked() ? QStringLiteral("*") : QString()) + radio->text();
    return titles;
}

inline QRadioButton* radio(const QWidget& sheet, const QString& title) {
    for (QRadioButton* radio : sheet.findChildren<QRadioButton*>())
        if (radio->isVisible() && radio->text() == title) return radio;
    return nullptr;
}

// Puts `count` empty commits on main after `base` in one fast-import stream and checks them out.
inline void appendCommits(const TempRepo& repo, const QString& base, int count) {
    QString stream;
    for (int i = 1; i <= count; ++i)
        stream +=
            QStringLiteral("commit refs/heads/main\ncommitter A <a@example.com> %1 +0000\ndata 2\nc\n%2")
                .arg(1700000000 + i)
                .arg(i == 1 ? QStringLiteral("from %1\n").arg(base) : QString());
    repo.git({QStringLiteral("fast-import"), QStringLiteral("--quiet"), QStringLiteral("--force")}, stream);
    repo.git({QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--hard")});
}

// Lets the sheet's loads and renders finish.
inline void settleSheet() {
    for (int round = 0; round < 20; ++round) {
        gitPool().waitForDone();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A sheet goes once git is done: what its operation shows after the refresh comes when that ends.
inline void awaitOperationEnd(const RepositoryState& model) {
    QTRY_VERIFY_WITH_TIMEOUT(!OperationStatus::of(model).operation() && !testing::isRefreshing(model), 60000);
    settleSheet();
}

// Makes an agent of the model's selected worktree busy, or idle, and tells the windows as the session
// store would. The first call gives the model its sessions, so call it before making the sheet.
inline void setAgentBusy(ViewModel& owner, bool busy) {
    RepositoryState& model = *owner;
    auto* sessions = dynamic_cast<StoreWithScriptedSessions*>(owner.sessions());
    if (!sessions) {
        auto made = std::make_unique<StoreWithScriptedSessions>(WorktreeState::of(model).rootPath());
        sessions = made.get();
        made->scripted.add(idleAgent(SessionAccess::Kind::claude, WorktreeState::of(model).selectedPath()));
        owner.setSessions(std::move(made));
    }
    sessions->scripted.owned.front()->agentState = busy ? AgentState::busy : AgentState::idle;
    Q_EMIT RepositoryEvents::shared().sessionsChanged(&model);
    QCoreApplication::processEvents();
}

} // namespace corvask::testing

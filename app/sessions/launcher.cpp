/*
 * Builds a centred column with a title, a short explanation and one button per session kind.
 * Everything is laid out once, in the constructor; after that a click goes straight to the session
 * store, and this widget keeps no state of its own.
 */
#include "app/sessions/launcher.h"

#include "app/model/worktree_state.h"
#include "app/sessions/session_store.h"
#include "app/sessions/start_prompt.h"
#include "app/ui/caption_label.h"
#include "app/ui/font.h"
#include "app/ui/symbols.h"
#include "kit/sessions/session_kind.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace corvask {

Launcher::Launcher(RepositoryState& model, SessionStore& sessions, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("launcher"));
    auto* title = new CaptionLabel(tr("Start a session"), this);
    title->setFont(Font::style(TextStyle::headline));
    title->setColor(Color::inkSecondary);
    title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto* about = new CaptionLabel(
        tr("Agents run in this worktree. Their work shows up in the diff, and your notes go back to them."),
        this);
    about->setFont(Font::style(TextStyle::callout));
    about->setColor(Color::inkTertiary);
    about->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    about->setFixedWidth(300);

    auto* column = new QVBoxLayout(this);
    column->setSpacing(16);
    // This stretch and the one at the end share the spare height, which keeps the column
    // vertically centred.
    column->addStretch();
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addWidget(about, 0, Qt::AlignHCenter);
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(8);
    for (const SessionKind kind : SessionKinds::all) {
        auto* button = new QPushButton(Symbols::icon(StartPrompt::symbol(kind), Color::ink, this),
                                       SessionKinds::title(kind), this);
        // The kind's raw value makes each object name distinct, so a single button can be found by
        // name.
        button->setObjectName(QStringLiteral("launch-") + SessionKinds::rawValue(kind));
        button->setFixedWidth(buttonWidth);
        button->setMinimumHeight(32);
        // The model and the store are captured by reference and must outlive this widget. The path
        // is looked up at the click, so a worktree selected after construction is the one used.
        connect(button, &QPushButton::clicked, this, [&model, &sessions, kind] {
            // Always in the selected worktree, never shared.
            sessions.open(kind, WorktreeState::of(model).selectedPath(), true);
        });
        buttons->addWidget(button, 0, Qt::AlignHCenter);
    }
    column->addLayout(buttons);
    column->addStretch();
}

} // namespace corvask

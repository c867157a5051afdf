/*
 * Fills a menu bar from the command registry and keeps its items current. Construction creates the
 * actions once; after that only their enabled state, text and check change. An update runs when
 * the front model changes, when an input followed for that model changes, and when a menu is about
 * to open. Choosing an item looks up the command by its id and runs it on the context of that
 * moment, not the one last drawn.
 */
#include "app/shell/application_menus.h"

#include "app/model/front_repository.h"
#include "app/model/repository_model.h"
#include "app/shell/command_registry.h"
#include "app/ui/key_chords.h"

#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace corvask {

namespace {

// Keeps one bar's items in step with the front repository and what the rules read of it.
class MenuBarItems : public QObject {
  public:
    MenuBarItems(QMenuBar* bar, QWidget* window) : QObject(bar), m_window(window) {
        for (const MenuId id : ApplicationMenus::menus())
            fill(bar->addMenu(ApplicationMenus::title(id)), id);
        connect(&FrontRepository::shared(), &FrontRepository::modelChanged, this, &MenuBarItems::follow);
        // The signal tells only of later changes, so the present model is taken up here, after the
        // items exist for update() to set.
        follow(FrontRepository::shared().model());
    }

  private:
    void fill(QMenu* menu, MenuId id) {
        // Empty until the first command, so no menu starts with a separator: groups 1, 1, 2 give a
        // single one, before the third command.
        std::optional<int> group;
        QMenu* submenu = nullptr;
        for (const Command& command : CommandRegistry::all()) {
            if (command.menu != id) continue;
            if (group && *group != command.group) menu->addSeparator();
            group = command.group;
            // Only neighbouring commands share a submenu. One without a submenu ends the run, and
            // the same title after it would start a second submenu.
            if (command.submenu.isEmpty())
                submenu = nullptr;
            else if (!submenu || submenu->title() != command.submenu)
                m_submenus.append(submenu = menu->addMenu(command.submenu));
            QAction* action = (submenu ? submenu : menu)->addAction(command.title);
            if (command.chord && command.chordInMenu)
                action->setShortcuts(KeyChords::allKeys(*command.chord));
            // Text fields and terminals claim their own editing keys first, so the item hears the
            // key only outside them.
            if (command.standardKey) action->setShortcuts(*command.standardKey);
            action->setCheckable(bool(command.isChecked));
            const ActionId commandId = command.id;
            connect(action, &QAction::triggered, this, [this, commandId] {
                CommandRegistry::command(commandId).run(CommandRegistry::front(m_window));
            });
            m_items.append({action, commandId});
        }
        connect(menu, &QMenu::aboutToShow, this, &MenuBarItems::update);
    }

    void follow(RepositoryModel* model) {
        // Without this the previous model's inputs would go on triggering updates, one more set
        // with each change of repository.
        for (const QMetaObject::Connection& connection : std::as_const(m_inputs))
            disconnect(connection);
        m_inputs = CommandRegistry::followInputs(model, this, [this] { update(); });
        update();
    }

    void update() {
        const CommandContext context = CommandRegistry::front(m_window);
        for (const auto& [action, id] : std::as_const(m_items)) {
            const Command& command = CommandRegistry::command(id);
            action->setEnabled(command.isEnabled(context));
            action->setText(command.titleInMenu(context.model));
            if (command.isChecked) action->setChecked(command.isChecked(context.model));
        }
        // Runs after the items are set, since a submenu is enabled only while at least one of its
        // items is.
        for (QMenu* submenu : std::as_const(m_submenus)) {
            const QList<QAction*> items = submenu->actions();
            submenu->setEnabled(std::any_of(items.begin(), items.end(),
                                            [](const QAction* item) { return item->isEnabled(); }));
        }
    }

    QPointer<QWidget> m_window;
    QList<std::pair<QAction*, ActionId>> m_items;
    QList<QMenu*> m_submenus;
    QList<QMetaObject::Connection> m_inputs;
};

} // namespace

const QList<MenuId>& ApplicationMenus::menus() {
    static const QList<MenuId> order = {MenuId::file,    MenuId::edit,   MenuId::view,
                                        MenuId::session, MenuId::review, MenuId::help};
    return order;
}

QString ApplicationMenus::title(MenuId menu) {
    // The ampersand marks the letter that opens the menu with Alt; none has no menu and yields an
    // empty title.
    switch (menu) {
    case MenuId::file:
        return QStringLiteral("&File");
    case MenuId::edit:
        return QStringLiteral("&Edit");
    case MenuId::view:
        return QStringLiteral("&View");
    case MenuId::session:
        return QStringLiteral("&Session");
    case MenuId::review:
        return QStringLiteral("&Review");
    case MenuId::help:
        return QStringLiteral("&Help");
    case MenuId::none:
        break;
    }
    return {};
}

void ApplicationMenus::build(QMenuBar* bar, QWidget* window) {
    // The bar is the parent and deletes the object with itself, so no pointer is kept.
    new MenuBarItems(bar, window);
}

} // namespace corvask

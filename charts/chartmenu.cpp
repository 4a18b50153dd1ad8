/*
 * Builds a chart's context menu and hands it to the caller: a removal for the clicked legend
 * entry, then the shared actions, or, off any entry, a submenu with one removal per kept flight.
 * Every removal is set up through one lambda that attaches the flight's details and connects the
 * action to `remove`.
 */
#include "charts/chartmenu.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

std::unique_ptr<QMenu> ChartMenu(QWidget* parent, const std::vector<TKeptLines>& kept,
                                 std::optional<std::size_t> entry, const QList<QAction*>& actions,
                                 std::function<void(int)> remove) {
    auto menu = std::make_unique<QMenu>(parent);
    menu->setObjectName(QStringLiteral("MenuGraphique"));
    menu->setAccessibleName(QStringLiteral("Menu du graphique"));
    menu->setAccessibleDescription(menu->objectName());
    menu->setToolTipsVisible(true);
    // Captures by reference, so it is only called while the menu is built. The connected lambda
    // copies `remove` and the index, and with `parent` as the context the connection ends when the
    // parent is destroyed.
    const auto removeAction = [&](QAction* action, std::size_t i) {
        // The flight's results go with it, for the eye and for assistive
        // technologies.
        action->setToolTip(kept[i].details);
        action->setStatusTip(kept[i].details);
        const int index = static_cast<int>(i);
        QObject::connect(action, &QAction::triggered, parent, [remove, index] { remove(index); });
    };
    if (entry) {
        QAction* removeThis = menu->addAction(QStringLiteral("Retirer ce vol"));
        removeThis->setObjectName(QStringLiteral("RetirerCeVol"));
        removeAction(removeThis, *entry);
        menu->addSeparator();
    }
    menu->addActions(actions);
    // Elsewhere, and from the keyboard, each kept flight can be removed by
    // its name.
    if (!entry && !kept.empty()) {
        QMenu* removeOne = menu->addMenu(QStringLiteral("Retirer un vol gardé"));
        removeOne->setObjectName(QStringLiteral("MenuRetirerVol"));
        removeOne->setAccessibleName(QStringLiteral("Retirer un vol gardé"));
        removeOne->setAccessibleDescription(removeOne->objectName());
        removeOne->setToolTipsVisible(true);
        for (std::size_t i = 0; i < kept.size(); ++i) {
            QAction* removeKept = removeOne->addAction(kept[i].label);
            // Numbered from 1, so the first kept flight's action is "RetirerVol1".
            removeKept->setObjectName(QStringLiteral("RetirerVol%1").arg(i + 1));
            removeAction(removeKept, i);
        }
    }
    return menu;
}

/*
 * Gives a control its object name, its description and its accessible name. NameMenu also gives
 * the menu's own action the same object name.
 */
#include "app/controlnames.h"

#include <QAction>
#include <QMenu>
#include <QString>
#include <QWidget>

void NameControl(QWidget* control, const QString& objectName, const QString& accessibleName) {
    control->setObjectName(objectName);
    control->setAccessibleName(accessibleName);
    control->setAccessibleDescription(objectName);
}

void NameMenu(QMenu* menu, const QString& objectName) {
    NameControl(menu, objectName, QString(menu->title()).remove(u'&'));
    menu->menuAction()->setObjectName(objectName);
}

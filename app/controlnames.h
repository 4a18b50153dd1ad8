#pragma once
// How the window's controls are found, by tests and by assistive
// technologies: an object name, which also describes the control, and the
// French name it is announced by. The fields of the main window get theirs
// from the form and from their captions; the controls made in code get them
// here.

class QMenu;
class QString;
class QWidget;

// `control` named `objectName`, described by it, announced as `accessibleName`.
void NameControl(QWidget* control, const QString& objectName, const QString& accessibleName);

// A menu named `objectName`, described by it, and announced by its title
// without the mark of its access key ("&Fichier" is "Fichier").
void NameMenu(QMenu* menu, const QString& objectName);

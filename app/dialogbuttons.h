#pragma once
// The OK and Annuler buttons of the window's dialogs.

class QDialog;
class QDialogButtonBox;
class QPushButton;
class QString;
class QWidget;

// OK and Annuler (French whatever Qt's own language) at the foot of
// `dialog`, named "Boutons": OK accepts the dialog (its own accept, which
// may check before closing), Annuler rejects it.
QDialogButtonBox* OkCancelButtons(QDialog* dialog);

// A button of a dialog's own rows, named `name`, that Enter does not press
// (Enter is OK's).
QPushButton* Button(QWidget* parent, const QString& text, const char* name);

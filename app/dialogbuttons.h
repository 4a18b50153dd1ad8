#pragma once
// The OK and Annuler buttons of the window's dialogs.

class QDialog;
class QDialogButtonBox;

// OK and Annuler (French whatever Qt's own language) at the foot of
// `dialog`, named "Boutons": OK accepts the dialog (its own accept, which
// may check before closing), Annuler rejects it.
QDialogButtonBox* OkCancelButtons(QDialog* dialog);

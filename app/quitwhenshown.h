#pragma once
// Volute --quit-when-shown [--motor-list]: the window closes itself once it
// has been painted, and the program ends as it does by Fichier › Quitter.
// With --motor-list, "Liste des moteurs…" is opened first, painted, then
// closed. scripts/startup-loop.sh launches the program this way, many times
// over, to see that it starts, shows and ends without a fault.

#include <QObject>
#include <QPointer>

class QEvent;
class TForm1;
class TMotorBrowser;

class TQuitWhenShown : public QObject {
    Q_OBJECT
  public:
    // Watches `form`, and owned by it.
    TQuitWhenShown(TForm1& form, bool motorList);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FormPainted();
    void BrowserPainted();

    TForm1& form_;
    bool motorList_;
    bool formPainted_ = false;
    QPointer<TMotorBrowser> browser_;
};

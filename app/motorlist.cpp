// "Liste des moteurs…": the window's motor browser.

#include "app/Unit1.h"
#include "app/motorbrowser.h"

void TForm1::MotorListClick() {
    auto* browser = findChild<TMotorBrowser*>(QString(), Qt::FindDirectChildrenOnly);
    if (browser)
        browser->Refresh();
    else
        browser = new TMotorBrowser(*this);  // a child: it goes with the window
    browser->show();
    browser->raise();
    browser->activateWindow();
}

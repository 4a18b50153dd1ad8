/*
 * Closes the window right after its first paint, or, with the motor list asked for, opens the
 * motor browser after that paint and closes browser and window after the browser's first paint.
 * Each follow-up is queued, so it runs once the paint event has returned, and each filter is
 * removed so it acts only once.
 */
#include "app/quitwhenshown.h"

#include <QEvent>
#include <QMetaObject>

#include "app/Unit1.h"
#include "app/motorbrowser.h"

TQuitWhenShown::TQuitWhenShown(TForm1& form, bool motorList)
    : QObject(&form), form_(form), motorList_(motorList) {
    form_.installEventFilter(this);
}

bool TQuitWhenShown::eventFilter(QObject* watched, QEvent* event) {
    // What follows a paint waits until the painting is done and shown.
    if (event->type() == QEvent::Paint) {
        if (watched == &form_ && !formPainted_) {
            formPainted_ = true;
            QMetaObject::invokeMethod(this, &TQuitWhenShown::FormPainted, Qt::QueuedConnection);
        } else if (browser_ && watched == browser_) {
            browser_->removeEventFilter(this);
            QMetaObject::invokeMethod(this, &TQuitWhenShown::BrowserPainted, Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}

void TQuitWhenShown::FormPainted() {
    form_.removeEventFilter(this);
    if (!motorList_) {
        form_.close();
        return;
    }
    form_.MotorListClick();
    // The browser is looked up as MotorListClick leaves it; without one the window closes at once
    // instead of waiting for a paint that never comes.
    browser_ = form_.findChild<TMotorBrowser*>(QString(), Qt::FindDirectChildrenOnly);
    if (browser_)
        browser_->installEventFilter(this);
    else
        form_.close();
}

void TQuitWhenShown::BrowserPainted() {
    if (browser_) browser_->close();
    form_.close();
}

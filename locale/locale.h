#pragma once
// The decimal separator of the user's locale, read the same way by the
// window and by volute-sim.

#include <QString>

// The decimal separator of the user's locale as the environment states it
// now: LC_ALL, else LC_NUMERIC, else LANG, as QLocale::system() reads them.
QString SystemDecimalSeparator();

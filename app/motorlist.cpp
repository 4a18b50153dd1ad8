// "Liste des moteurs…".

#include "app/Unit1.h"

void TForm1::MotorListClick() {}

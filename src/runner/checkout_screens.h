#pragma once
// The checkout's pictures for tovra_screens, in Arabic and English, into folder dir.
#include <QString>

void shootCheckout(const QString& dir);

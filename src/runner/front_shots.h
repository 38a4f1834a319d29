#pragma once
// The shop front's screens after the gate (welcome, guide, setup, login, shell, shift), drawn
// over a demo shop with real services in a temporary folder.
#include <QString>

// Writes "<name>-<lang>.png" files into dir in the UI language in force.
void shootFront(const QString& dir);

#pragma once
// Every screen and dialog of the shop face, in Arabic and in English, over demo shops made in
// temporary folders on a fixed clock: the screenshot program's scenes, each written to a PNG
// file, or handed to the scene visitor (shot_windows.h) when there is one. Meant for the
// offscreen platform, under the program's application object.
#include "shots/shot_registry.h"

#include <QString>

struct ShopScenes {
    bool papers = true;   // the shop's papers, drawn without a widget
    shots::SetFilter sets;  // the picture sets of shots/ wanted; none: every one
};

// Writes every scene wanted into the folder dir (made already).
void shootShop(const QString& dir, const ShopScenes& which = {});

#pragma once

#include <QFont>

namespace ui {

// Makes the Tahoma family available to the program. Debian's font configuration does not know
// it, so the Tahoma-compatible pair of the fonts-wine package is loaded on the first call. Any
// later call only answers whether the family is there. Needs the QGuiApplication.
bool garantirTahoma();

// Tahoma at a height in pixels, the way the forms give their font heights.
QFont tahoma(int pixels, bool negrito = false);

} // namespace ui

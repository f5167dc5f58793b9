#pragma once

#include <QFont>
#include <QString>

// The main window is drawn in Tahoma, as the program was designed. Debian has no Tahoma in its
// font configuration, but the Wine package ships a metric-compatible copy outside it, which the
// shared dialogs load (ui::garantirTahoma). Without it, DejaVu Sans (wider: long texts may be
// clipped in the fixed-width labels).
namespace app {

// Needs the application object. Loads the fonts on the first call; the family in use.
QString familiaDaFonte();

// A font of that family whose size is given in points at 96 dots per inch, the resolution the
// window's pixel geometry was designed at, so texts fit the fixed controls on every screen
// (high-resolution screens scale the whole window through the device pixel ratio).
QFont fonteDaJanela(int pontos, bool negrito = false);

// Pixels that accented capitals ("Ú", "Ã") reach above the font's ascent. Windows' Tahoma keeps
// room for them inside its line (internal leading); Wine's copy does not, so text drawn at the
// top of its box loses the accents unless it is moved down by this much. 0 for other fonts.
int folgaDeAcentos(const QFont& fonte);

} // namespace app

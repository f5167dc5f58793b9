#pragma once

#include <QString>

// The form in which passwords are kept in the settings files: each character followed by three
// filler letters drawn at random. It hides a password from a casual look at the file and nothing
// more; the files themselves must be readable only by the administrators.
namespace senha {

// The 26 letters the fillers are drawn from.
extern const QString kAlfabetoEnchimento;

QString codificar(const QString& senha);
// The characters at positions 1, 5, 9, ... of the stored text.
QString decodificar(const QString& armazenada);

} // namespace senha

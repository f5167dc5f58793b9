#pragma once

#include "platform/Result.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <initializer_list>

// What a program takes from whoever starts it, checked before the Qt application object exists.
// Qt reads options of its own from the command line in that object's constructor
// (-platformpluginpath, -plugin, -platform...) and plugin folders from the environment; the
// programs run as root, and a library from a folder the caller chose would run as root too.
namespace platform {

// Under root: removes from the environment every variable that makes Qt, or a library one of
// Qt's installed plugins loads, take code from a folder or file the caller names, so that plugins
// come only from Qt's installed folders. Choosing an installed platform by name
// (QT_QPA_PLATFORM=offscreen) still works; a value with anything but names (a path, options)
// is refused. Returns the names removed. Does nothing for another user, who can run anything of
// their own anyway.
Result<QStringList> restringirAmbiente();

// The first check of every program's main, after the umask: each argument must be one of
// `aceitos` (compared with `caixa`), and the environment is restricted (restringirAmbiente).
// On refusal writes "<programa>: <reason>" and `uso` to the standard error and returns false;
// the program then ends with exit code 2 before constructing its application object. Variables
// removed are named on the standard error, once.
bool entradaAceita(const char* programa, int argc, char** argv,
                   std::initializer_list<const char*> aceitos, const char* uso,
                   Qt::CaseSensitivity caixa = Qt::CaseSensitive);

// A program that takes options with values and operands (the restore tool): each argument must
// be one of `sinais`, one of `comValor` followed by its value (which may not begin with "--"),
// or, up to `operandosMaximo` of them, an operand that does not begin with "-". An option given
// twice is refused. Then the environment is restricted as above. On refusal writes the reason
// and `uso` to the standard error and returns false (exit code 2).
struct ArgumentosAceitos {
    std::initializer_list<const char*> sinais;
    std::initializer_list<const char*> comValor;
    int operandosMaximo = 0;
};
struct Argumentos {
    QStringList sinais;
    QMap<QString, QString> valores;
    QStringList operandos;
    bool tem(const char* sinal) const { return sinais.contains(QLatin1String(sinal)); }
    QString valor(const char* opcao) const { return valores.value(QLatin1String(opcao)); }
    bool temValor(const char* opcao) const { return valores.contains(QLatin1String(opcao)); }
};
bool entradaAceita(const char* programa, int argc, char** argv, const ArgumentosAceitos& aceitos,
                   const char* uso, Argumentos& argumentos);

} // namespace platform

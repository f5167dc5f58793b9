#pragma once

#include <QString>

class TdmMonitor;
class TdmUtils;

// The settings subsystem behind TdmMonitor's settings operations: the loading of the monitor
// state, the last-operation stamps and the check of a stored password.
namespace configuracao {

// Loads the monitor state step by step: a step that fails writes one "Configuracoes" line and the
// next step still runs. Raises only when the log itself could not be written, once everything
// else is loaded.
void preencherVarGlobais(TdmMonitor& monitor);

// Writes the stamp of `codigo` (CodigoCarimbo) with the clock's date and time into the monitor
// settings file; any other code writes nothing.
void gravarCarimbo(TdmUtils& utils, int codigo);

// Checks that `armazenada`, read back as the settings file gives it, decodes to `senha`: one
// "Criptografar" line either way and, when it does not, the alert.
void conferirSenhaArmazenada(TdmMonitor& monitor, const QString& senha, const QString& armazenada,
                             const QString& tipo);

} // namespace configuracao

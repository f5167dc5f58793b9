#pragma once

#include "mail/Alertas.h"

#include <QString>

struct ConfigInstalacao;
class TdmEmail;
class TdmUtils;

namespace alertas {

// The sender account an alert goes out with: the monitor's alert mail settings.
struct ContaEnvio {
    qint32 porta = 0;
    bool autenticacao = false;
    QString email;
    QString host;
    QString nomeExib;
    QString protocolo;
    QString senha;
    QString usuario;
};

// Sends one alert through `remetente` (a sender of its own when null, which knows no ERP user and
// so adds no signature). Without any sender account (no address, password and host) the
// installation's no-reply account sends it; the installation's support mailbox always receives
// it besides `destinatario`. A failed send is shown by the mail sender and goes no further. When
// the signature cannot be read the alert leaves without it, and one line "Alerta" / "Assinatura
// do Alerta" / "Erro" in the log of `handle` gives the reason (raises only when that line cannot
// be written).
void enviarEmail(TdmEmail* remetente, TdmUtils& utils, const ConfigInstalacao& instalacao,
                 int handle, const ContaEnvio& conta, const Alerta& alerta, const QString& cc,
                 const QString& destinatario, const QString& anexo);

} // namespace alertas

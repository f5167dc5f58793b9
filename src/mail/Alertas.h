#pragma once

#include <QDate>
#include <QString>

// The texts of the alert e-mails, one function per failure that raises one. Subject and body
// both begin with "CLIENTE: ", the client handle current at the failure and " ALERTA: ".
// Send them with TdmMonitor::enviarAlerta.
struct Alerta {
    QString assunto;
    QString corpo;
};

namespace alertas {

// Settings dialog: a stored password failed its check. `tipoSenha` names the password.
Alerta senhaCriptografada(int handle, const QString& tipoSenha);
// Dump: the dump file could not be made.
Alerta dumpBanco(int handle, const QString& arquivoDump);
// Backup run: the archive (in `pastaBackup`, sent as `arquivo`) could not be uploaded.
Alerta backupFtp(int handle, const QString& pastaBackup, const QString& arquivo);
// Usage statistics: not gathered, document not written, document not uploaded.
Alerta estatisticaUso(int handle);
Alerta estatisticaXml(int handle, const QString& documento);
Alerta estatisticaXmlFtp(int handle, const QString& documento);
// Company data (tabdollar): not gathered, document not written, document not uploaded.
Alerta tabdollar(int handle);
Alerta tabdollarXml(int handle, const QString& documento);
Alerta tabdollarXmlFtp(int handle, const QString& documento);
// Overview: the index of sent files (`nomeIndice`, its file name) and the overview document.
Alerta indiceArquivosFtp(int handle, const QString& nomeIndice);
Alerta visaoGeralFtp(int handle, const QString& documento);
// Log upload: the activity-log file of `dia` could not be uploaded.
Alerta logSistemaFtp(int handle, const QDate& dia);
// Companion service: no backup reached the FTP server for `horas` hours.
Alerta backupAtrasado(int handle, int horas);
// Companion service: the weekly proof could not restore the archive `arquivo` to what it holds.
Alerta restauracaoFalhou(int handle, const QString& arquivo, const QString& motivo);
// Companion service: the weekly proof of `arquivo` was not made (not enough free space).
Alerta restauracaoNaoTestada(int handle, const QString& arquivo, const QString& motivo);

} // namespace alertas

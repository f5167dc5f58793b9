// TdmMonitor's report operations: each hands over to the reports subsystem.
#include "reports/Relatorios.h"

#include "settings/uMonitor.h"

bool TdmMonitor::ftpConfiguracaoCompleta() const {
    return relatorios::ftpConfiguracaoCompleta(relatorios::contaFtp(*this));
}

QString TdmMonitor::conectarFTP(const QString& APastaPadrao, bool APermitirConfiguracao) {
    return relatorios::conectarFTP(idftpAtu, relatorios::contaFtp(*this), instalacao, APastaPadrao,
                                   APermitirConfiguracao);
}

void TdmMonitor::enviarArquivoFTP(const QString& APastaLocal, const QString& ANomeArquivo) {
    relatorios::enviarArquivoFTP(idftpAtu, APastaLocal, ANomeArquivo);
}

void TdmMonitor::moverParaEnviados(const QString& APastaLocal, const QString& ANomeArquivo) {
    relatorios::moverParaEnviados(APastaLocal, ANomeArquivo);
}

void TdmMonitor::sendEstatisticaUsotoFTP() {
    relatorios::enviarEstatisticaUso(*this);
}

void TdmMonitor::sendLogtoFTP() {
    relatorios::enviarLog(*this);
}

void TdmMonitor::sendVisaoGeraltoFTP(qint32 ATipo, const QDate& AData) {
    relatorios::enviarVisaoGeral(*this, ATipo, AData);
}

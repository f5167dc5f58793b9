/*
 * Builds a complete test installation on disk and wires the modules to it. The constructor writes
 * both ini files under the temporary root, reads them back through ConfigInstalacao and then opens
 * the main connection, so the files must exist before the modules are used. The clock and the
 * presenter are shared with the program as raw pointers to members. The query methods read what
 * the tasks left behind: received mail, activity log and FTP folder.
 */
#include "support/AmbienteTarefas.h"

#include "instalacao/SenhaArmazenada.h"
#include "platform/Paths.h"
#include "support/LogSupport.h"

#include <QDir>
#include <QJsonArray>

namespace testsupport {

AmbienteTarefas::AmbienteTarefas(const QString& bancoPadrao, const QDateTime& agora)
    : ftp(FtpServer::fromEnv()), smtp(SmtpServer::fromEnv()), relogio(agora), dm(utils),
      monitor(utils) {
    platform::setClock(&relogio);
    utils.setPresenter(&tela);
    const MySqlServer banco = MySqlServer::fromEnv();
    raiz.write(QStringLiteral("Config.ini"),
               QStringLiteral("[CONEXAO]\r\nCaminho dos dados=%1\r\nBD Padrao=%2\r\n"
                              "[DIV]\r\nVER=2018.1.7\r\n")
                   .arg(banco.host, bancoPadrao)
                   .toUtf8());
    // The arg calls fill the lowest markers still left, so their order must follow the template:
    // %1 and %2 the database, %3 to %5 the FTP account, %6 its port, %7 and %8 the CA file and the
    // support address.
    raiz.write(QStringLiteral("TolvMonitor.ini"),
               QStringLiteral("[BANCO]\r\nSENHA=%1\r\nPORTA=%2\r\n"
                              "[FTP]\r\nHOST=%3\r\nUSUARIO=%4\r\nSENHA=%5\r\nPORTA=%6\r\n"
                              "CAFILE=%7\r\n[EMAIL]\r\nSUPORTE=%8\r\n")
                   .arg(senha::codificar(banco.password))
                   .arg(banco.port)
                   .arg(ftp.host, ftp.user, senha::codificar(ftp.password))
                   .arg(ftp.port)
                   .arg(ftp.ca,
                        enderecoUnico(QStringLiteral("suporte"), QStringLiteral("fabricante.test")))
                   .toUtf8());
    monitor.instalacao = ConfigInstalacao::ler(platform::installSettingsPath());
    monitor.setDM(&dm);
    dm.abrirConexaoPrincipal();

    // A fresh address for this object keeps assuntos() and corpos() from seeing other tests'
    // messages in the shared maildir.
    destinatario = enderecoUnico(QStringLiteral("alertas"), QStringLiteral("cliente.test"));
    monitor.gHost = smtp.host;
    monitor.gPorta = smtp.portPlain;
    monitor.gAutenticacao = false;
    monitor.gEmail = QStringLiteral("monitor@cliente.test");
    monitor.gNomeExib = QStringLiteral("Tolvarena");
    monitor.gProtocolo = QStringLiteral("sslvSSLv23");
    monitor.gDestinatario = destinatario;
}

AmbienteTarefas::~AmbienteTarefas() {
    // Members die in reverse order, so `tela` goes before `utils`; detaching it here keeps `utils`
    // from holding a pointer to a dead presenter.
    utils.setPresenter(nullptr);
    platform::setClock(nullptr);
}

QStringList AmbienteTarefas::variaveis() {
    return MySqlServer::variables() + FtpServer::variables() + SmtpServer::variables();
}

QStringList AmbienteTarefas::assuntos() const {
    QStringList lista;
    for (const QJsonObject& m : mensagensRecebidas(destinatario)) {
        lista << m[QStringLiteral("subject")].toString();
    }
    return lista;
}

QStringList AmbienteTarefas::corpos() const {
    QStringList lista;
    for (const QJsonObject& m : mensagensRecebidas(destinatario)) {
        // The alert's text is the HTML body up to the signature, which starts with <br>.
        QString texto = m[QStringLiteral("parts")][0][QStringLiteral("text")].toString();
        const qsizetype corpo = texto.indexOf(QLatin1String("<body>"));
        if (corpo >= 0) {
            // 6 is the length of "<body>".
            texto = texto.mid(corpo + 6);
        }
        // Without a <br>, indexOf gives -1 and left(-1) keeps the whole text.
        // "<body>\r\nFalha<br>x" ends up as "Falha" after the loops below.
        texto = texto.left(texto.indexOf(QLatin1String("<br>")));
        while (texto.startsWith(QLatin1Char('\r')) || texto.startsWith(QLatin1Char('\n'))) {
            texto.remove(0, 1);
        }
        while (texto.endsWith(QLatin1Char('\r')) || texto.endsWith(QLatin1Char('\n'))) {
            texto.chop(1);
        }
        lista << texto;
    }
    return lista;
}

QStringList AmbienteTarefas::linhasDoLog(int handle) const {
    QStringList linhas = logLines(handle, relogio.today());
    for (QString& linha : linhas) {
        // The time is the last field; sections 0 to -2 keep all before it, so "7|a|b|c|d|10:00"
        // becomes "7|a|b|c|d".
        linha = linha.section(QLatin1Char('|'), 0, -2);
    }
    return linhas;
}

QString AmbienteTarefas::remoto(const QString& relativo) const {
    return QDir(ftp.root).filePath(relativo);
}

} // namespace testsupport

#include "settings/ConfiguracaoMonitor.h"

#include "db/BancosErp.h"
#include "db/Conexao.h"
#include "instalacao/SenhaArmazenada.h"
#include "mail/Alertas.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "settings/uMonitor.h"
#include "util/uUtils.h"

namespace configuracao {

namespace {

const QString kGeral = QStringLiteral("GERAL");
const QString kBackup = QStringLiteral("BACKUP");
const QString kEmail = QStringLiteral("EMAIL");
const QString kFtp = QStringLiteral("FTP");

QTime converterHora(const QString& texto) {
    const QTime hora = platform::parseTime(texto);
    if (!hora.isValid()) {
        throw platform::Error(QStringLiteral("'%1' nao e um horario valido").arg(texto));
    }
    return hora;
}

// One step of the loading; a failure is logged and the loading goes on with the next step.
template <typename Passo>
void passoDeCarga(TdmMonitor& m, platform::DeferredErrors& falhasDoLog, const QString& descricao,
                  Passo&& passo) {
    try {
        passo();
    } catch (const std::exception& e) {
        m.registrarPasso(falhasDoLog, m.gHandle, QStringLiteral("Configuracoes"), descricao,
                         QStringLiteral("Erro"), platform::mensagemDe(e));
    }
}

void lerIdentidadeDoBancoPadrao(TdmMonitor& m) {
    db::abrirConexao(m.conBackup, db::servidorErp(m.utils()), db::bancoPadraoErp(m.utils()),
                     m.instalacao);
    const db::IdentidadeErp identidade = db::lerIdentidade(m.conBackup);
    m.gHandle = identidade.handle;
    m.gEmpresario = identidade.empresario;
}

// A port from the settings file; a text that is not a number is logged and gives `padrao`.
void carregarPorta(TdmMonitor& m, platform::DeferredErrors& falhasDoLog, const QString& texto,
                   qint32 padrao, const QString& descricao, qint32& campo) {
    if (texto.isEmpty()) {
        campo = padrao;
        return;
    }
    bool ok = false;
    const qint32 valor = texto.trimmed().toInt(&ok, 10);
    campo = ok ? valor : padrao;
    if (!ok) {
        passoDeCarga(m, falhasDoLog, descricao, [&texto] {
            throw platform::Error(
                QStringLiteral("'%1' nao e um numero inteiro valido; usada a porta padrao")
                    .arg(texto));
        });
    }
}

} // namespace

void preencherVarGlobais(TdmMonitor& m) {
    // Each step stands alone: an unreachable server or one bad value must not leave the rest of
    // the settings unloaded, or uploads and alerts would silently go to the wrong places.
    platform::DeferredErrors falhasDoLog;
    passoDeCarga(m, falhasDoLog, QStringLiteral("Ler Configuracoes da Instalacao"),
                 [&m] { m.instalacao = ConfigInstalacao::ler(platform::installSettingsPath()); });
    for (const ConfigInstalacao::Problema& p : m.instalacao.problemas) {
        m.registrarPasso(falhasDoLog, m.gHandle, QStringLiteral("Configuracoes"), p.descricao,
                         QStringLiteral("Erro"), p.motivo);
    }
    passoDeCarga(m, falhasDoLog, QStringLiteral("Conectar ao Banco de Dados Padrao"),
                 [&m] { lerIdentidadeDoBancoPadrao(m); });

    const QString arquivo = platform::monitorSettingsPath();
    const auto ler = [&m, &arquivo](const QString& secao, const char* chave) {
        return m.utils().getFromConfig(secao, QString::fromLatin1(chave), arquivo);
    };
    const auto lerOu = [&ler](const QString& secao, const char* chave, const QString& padrao) {
        const QString valor = ler(secao, chave);
        return valor.isEmpty() ? padrao : valor;
    };

    passoDeCarga(m, falhasDoLog, QStringLiteral("Ler Horario do Primeiro Backup"), [&] {
        m.gHoraPriBkp = converterHora(lerOu(kGeral, "BKPM", QStringLiteral("00:00:00")));
    });
    passoDeCarga(m, falhasDoLog, QStringLiteral("Ler Horario do Segundo Backup"), [&] {
        m.gHoraSegBkp = converterHora(lerOu(kGeral, "BKPT", QStringLiteral("00:00:00")));
    });
    passoDeCarga(m, falhasDoLog, QStringLiteral("Gravar Data da Ultima Atualizacao"), [&] {
        QString ultimaAtualizacao = ler(kGeral, "ULTATU");
        if (ultimaAtualizacao.isEmpty()) {
            ultimaAtualizacao = TdmUtils::dateToString(platform::clock().today());
            m.utils().setToConfig(kGeral, QStringLiteral("ULTATU"), ultimaAtualizacao, arquivo);
        }
        m.gDataUltAtu = ultimaAtualizacao;
    });
    m.gVisaoGeral = ler(kGeral, "ENVVIS") == QLatin1String("1");

    // On Windows the program lies in the root folder, so "backup beside the program" is the
    // backup folder start-up creates; here the program lies elsewhere (bin/, build/bin/).
    const QString pastaPadrao = platform::backupDir();
    m.gBackupDestino = lerOu(kBackup, "DESTINO", pastaPadrao);
    m.gBackupExterno = lerOu(kBackup, "EXTERNO", pastaPadrao);
    m.gCaminhoData = lerOu(kBackup, "DATA", kPastaDataPadrao);

    m.gNomeExib = lerOu(kEmail, "NOMEEXIB", QStringLiteral("Tolvarena"));
    m.gUsuario = lerOu(kEmail, "USUARIO", m.instalacao.emailEndereco);
    m.gEmail = lerOu(kEmail, "EMAIL", m.instalacao.emailEndereco);
    m.gSenha = m.descriptografarSenha(ler(kEmail, "CHAVE"));
    if (m.gSenha.isEmpty()) {
        m.gSenha = m.instalacao.emailSenha;
    }
    m.gHost = lerOu(kEmail, "HOST", m.instalacao.emailHost);
    m.gProtocolo = lerOu(kEmail, "PROTOCOLO", QStringLiteral("sslvSSLv2"));
    carregarPorta(m, falhasDoLog, ler(kEmail, "PORTA"), kPortaEmailPadrao,
                  QStringLiteral("Ler Porta do E-mail"), m.gPorta);
    m.gAutenticacao = ler(kEmail, "AUTENTICACAO") == QLatin1String("1");
    m.gDestinatario = lerOu(kEmail, "DESTINATARIO", m.instalacao.emailSuporte);

    m.gDiretorioFTP = ler(kFtp, "DIRETORIO");
    m.gUserNameFTP = ler(kFtp, "USERNAME");
    m.gHostFTP = ler(kFtp, "HOST");
    m.gSenhaFTP = m.descriptografarSenha(ler(kFtp, "CHAVE"));
    // 21, the FTP port: an empty port must not send the client's uploads to a port no FTP server
    // listens on.
    carregarPorta(m, falhasDoLog, ler(kFtp, "PORTA"), kPortaFtpPadrao,
                  QStringLiteral("Ler Porta do FTP"), m.gPortaFTP);
    m.gPassivoFTP = ler(kFtp, "PASSIVO") == QLatin1String("1");
    m.gSobrescreverFTP = ler(kFtp, "SOBRESCREVER") == QLatin1String("1");
    m.gTlsFTP = ler(kFtp, "TLS");

    falhasDoLog.rethrow();
}

void gravarCarimbo(TdmUtils& utils, int codigo) {
    const QString chave = chaveDoCarimbo(codigo);
    if (chave.isEmpty()) {
        return;
    }
    const QDateTime agora = platform::clock().now();
    const QString carimbo =
        TdmUtils::dateToString(agora.date()) + QLatin1Char(' ') + platform::timeText(agora.time());
    utils.setToConfig(kGeral, chave, carimbo, platform::monitorSettingsPath());
}

void conferirSenhaArmazenada(TdmMonitor& m, const QString& senhaDigitada, const QString& armazenada,
                             const QString& tipo) {
    const QString descricao = QStringLiteral("Criptografar Senha de ") + tipo;
    // Checked as the settings file will give it back: a password that begins with a blank,
    // holds a line break or is too long is stored in a form that no longer decodes to it.
    if (senha::decodificar(platform::ini::valueAsRead(armazenada)) == senhaDigitada) {
        m.logSistemaMonitor(m.gHandle, QStringLiteral("Criptografar"), descricao,
                            QStringLiteral("Realizado"), {});
    } else {
        m.logSistemaMonitor(m.gHandle, QStringLiteral("Criptografar"), descricao,
                            QStringLiteral("Erro"),
                            QStringLiteral("Erro ao tentar gravar a Senha"));
        m.enviarAlerta(alertas::senhaCriptografada(m.gHandle, tipo));
    }
}

} // namespace configuracao

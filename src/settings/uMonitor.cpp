#include "settings/uMonitor.h"

#include "db/BancosErp.h"
#include "db/Conexao.h"
#include "instalacao/SenhaArmazenada.h"
#include "mail/Alertas.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "util/uUtils.h"

TdmMonitor* dmMonitor = nullptr;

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

} // namespace

QString chaveDoCarimbo(int codigo) {
    static const char* const chaves[] = {"ULTBKP", "ULTUPL", "ULTINS", "ULTATI",
                                         "ULTDES", "ULTPAR", "ULTEST", "ULTENV"};
    if (codigo < 0 || codigo >= static_cast<int>(std::size(chaves))) {
        return {};
    }
    return QString::fromLatin1(chaves[codigo]);
}

TdmMonitor::TdmMonitor(TdmUtils& utils) : m_utils(utils) {
    conBackup = db::novaConexao(QStringLiteral("conBackup"), &m_nomeConexao);
}

TdmMonitor::~TdmMonitor() {
    db::removerConexao(conBackup, m_nomeConexao);
}

template <typename Passo>
void TdmMonitor::passoDeCarga(platform::DeferredErrors& falhasDoLog, const QString& descricao,
                              Passo&& passo) {
    try {
        passo();
    } catch (const std::exception& e) {
        registrarPasso(falhasDoLog, gHandle, QStringLiteral("Configuracoes"), descricao,
                       QStringLiteral("Erro"), platform::mensagemDe(e));
    }
}

void TdmMonitor::lerIdentidadeDoBancoPadrao() {
    db::abrirConexao(conBackup, db::servidorErp(m_utils), db::bancoPadraoErp(m_utils), instalacao);
    const db::IdentidadeErp identidade = db::lerIdentidade(conBackup);
    gHandle = identidade.handle;
    gEmpresario = identidade.empresario;
}

void TdmMonitor::preencherVarGlobais() {
    // Each step stands alone: an unreachable server or one bad value must not leave the rest of
    // the settings unloaded, or uploads and alerts would silently go to the wrong places.
    platform::DeferredErrors falhasDoLog;
    passoDeCarga(falhasDoLog, QStringLiteral("Ler Configuracoes da Instalacao"),
                 [this] { instalacao = ConfigInstalacao::ler(platform::installSettingsPath()); });
    for (const ConfigInstalacao::Problema& p : instalacao.problemas) {
        registrarPasso(falhasDoLog, gHandle, QStringLiteral("Configuracoes"), p.descricao,
                       QStringLiteral("Erro"), p.motivo);
    }
    passoDeCarga(falhasDoLog, QStringLiteral("Conectar ao Banco de Dados Padrao"),
                 [this] { lerIdentidadeDoBancoPadrao(); });

    const QString arquivo = platform::monitorSettingsPath();
    const auto ler = [this, &arquivo](const QString& secao, const char* chave) {
        return m_utils.getFromConfig(secao, QString::fromLatin1(chave), arquivo);
    };
    const auto lerOu = [&ler](const QString& secao, const char* chave, const QString& padrao) {
        const QString valor = ler(secao, chave);
        return valor.isEmpty() ? padrao : valor;
    };

    passoDeCarga(falhasDoLog, QStringLiteral("Ler Horario do Primeiro Backup"), [&] {
        gHoraPriBkp = converterHora(lerOu(kGeral, "BKPM", QStringLiteral("00:00:00")));
    });
    passoDeCarga(falhasDoLog, QStringLiteral("Ler Horario do Segundo Backup"), [&] {
        gHoraSegBkp = converterHora(lerOu(kGeral, "BKPT", QStringLiteral("00:00:00")));
    });
    passoDeCarga(falhasDoLog, QStringLiteral("Gravar Data da Ultima Atualizacao"), [&] {
        QString ultimaAtualizacao = ler(kGeral, "ULTATU");
        if (ultimaAtualizacao.isEmpty()) {
            ultimaAtualizacao = TdmUtils::dateToString(platform::clock().today());
            m_utils.setToConfig(kGeral, QStringLiteral("ULTATU"), ultimaAtualizacao, arquivo);
        }
        gDataUltAtu = ultimaAtualizacao;
    });
    gVisaoGeral = ler(kGeral, "ENVVIS") == QLatin1String("1");

    // On Windows the program lies in the root folder, so "backup beside the program" is the
    // backup folder start-up creates; here the program lies elsewhere (bin/, build/bin/).
    const QString pastaPadrao = platform::backupDir();
    gBackupDestino = lerOu(kBackup, "DESTINO", pastaPadrao);
    gBackupExterno = lerOu(kBackup, "EXTERNO", pastaPadrao);
    gCaminhoData = lerOu(kBackup, "DATA", kPastaDataPadrao);

    gNomeExib = lerOu(kEmail, "NOMEEXIB", QStringLiteral("Tolvarena"));
    gUsuario = lerOu(kEmail, "USUARIO", instalacao.emailEndereco);
    gEmail = lerOu(kEmail, "EMAIL", instalacao.emailEndereco);
    gSenha = descriptografarSenha(ler(kEmail, "CHAVE"));
    if (gSenha.isEmpty()) {
        gSenha = instalacao.emailSenha;
    }
    gHost = lerOu(kEmail, "HOST", instalacao.emailHost);
    gProtocolo = lerOu(kEmail, "PROTOCOLO", QStringLiteral("sslvSSLv2"));
    carregarPorta(falhasDoLog, ler(kEmail, "PORTA"), kPortaEmailPadrao,
                  QStringLiteral("Ler Porta do E-mail"), gPorta);
    gAutenticacao = ler(kEmail, "AUTENTICACAO") == QLatin1String("1");
    gDestinatario = lerOu(kEmail, "DESTINATARIO", instalacao.emailSuporte);

    gDiretorioFTP = ler(kFtp, "DIRETORIO");
    gUserNameFTP = ler(kFtp, "USERNAME");
    gHostFTP = ler(kFtp, "HOST");
    gSenhaFTP = descriptografarSenha(ler(kFtp, "CHAVE"));
    // 21, the FTP port: an empty port must not send the client's uploads to a port no FTP server
    // listens on.
    carregarPorta(falhasDoLog, ler(kFtp, "PORTA"), kPortaFtpPadrao,
                  QStringLiteral("Ler Porta do FTP"), gPortaFTP);
    gPassivoFTP = ler(kFtp, "PASSIVO") == QLatin1String("1");
    gSobrescreverFTP = ler(kFtp, "SOBRESCREVER") == QLatin1String("1");
    gTlsFTP = ler(kFtp, "TLS");

    falhasDoLog.rethrow();
}

void TdmMonitor::carregarPorta(platform::DeferredErrors& falhasDoLog, const QString& texto,
                               qint32 padrao, const QString& descricao, qint32& campo) {
    if (texto.isEmpty()) {
        campo = padrao;
        return;
    }
    bool ok = false;
    const qint32 valor = texto.trimmed().toInt(&ok, 10);
    campo = ok ? valor : padrao;
    if (!ok) {
        passoDeCarga(falhasDoLog, descricao, [&texto] {
            throw platform::Error(
                QStringLiteral("'%1' nao e um numero inteiro valido; usada a porta padrao")
                    .arg(texto));
        });
    }
}

void TdmMonitor::atualizaDataUltimoProcessamento(int ATipo) {
    const QString chave = chaveDoCarimbo(ATipo);
    if (chave.isEmpty()) {
        return;
    }
    const QDateTime agora = platform::clock().now();
    const QString carimbo =
        TdmUtils::dateToString(agora.date()) + QLatin1Char(' ') + platform::timeText(agora.time());
    m_utils.setToConfig(kGeral, chave, carimbo, platform::monitorSettingsPath());
}

QString TdmMonitor::descriptografarSenha(const QString& ASenha) const {
    return senha::decodificar(ASenha);
}

QString TdmMonitor::criptografarSenha(const QString& ASenha, const QString& ATipo) {
    const QString armazenada = senhaArmazenada(ASenha);
    conferirSenhaArmazenada(ASenha, armazenada, ATipo);
    return armazenada;
}

QString TdmMonitor::senhaArmazenada(const QString& ASenha) {
    return senha::codificar(ASenha);
}

void TdmMonitor::conferirSenhaArmazenada(const QString& ASenha, const QString& AArmazenada,
                                         const QString& ATipo) {
    const QString descricao = QStringLiteral("Criptografar Senha de ") + ATipo;
    // Checked as the settings file will give it back: a password that begins with a blank,
    // holds a line break or is too long is stored in a form that no longer decodes to it.
    if (senha::decodificar(platform::ini::valueAsRead(AArmazenada)) == ASenha) {
        logSistemaMonitor(gHandle, QStringLiteral("Criptografar"), descricao,
                          QStringLiteral("Realizado"), {});
    } else {
        logSistemaMonitor(gHandle, QStringLiteral("Criptografar"), descricao,
                          QStringLiteral("Erro"), QStringLiteral("Erro ao tentar gravar a Senha"));
        enviarAlerta(alertas::senhaCriptografada(gHandle, ATipo));
    }
}

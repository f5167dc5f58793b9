#include "settings/uMonitor.h"

#include "db/BancosErp.h"
#include "db/Conexao.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "settings/SenhaArmazenada.h"
#include "util/uUtils.h"

#include <QDebug>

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

template <typename Passo> void TdmMonitor::passoDeCarga(const QString& descricao, Passo&& passo) {
    try {
        passo();
    } catch (const std::exception& e) {
        try {
            logSistemaMonitor(gHandle, QStringLiteral("Configuracoes"), descricao,
                              QStringLiteral("Erro"), platform::mensagemDe(e));
        } catch (const std::exception& falhaDoLog) {
            // The loading never raises; without a log the warning is all that can be left.
            qWarning().noquote() << descricao << platform::mensagemDe(e)
                                 << platform::mensagemDe(falhaDoLog);
        }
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
    passoDeCarga(QStringLiteral("Ler Configuracoes da Instalacao"),
                 [this] { instalacao = ConfigInstalacao::ler(platform::installSettingsPath()); });
    passoDeCarga(QStringLiteral("Conectar ao Banco de Dados Padrao"),
                 [this] { lerIdentidadeDoBancoPadrao(); });

    const QString arquivo = platform::monitorSettingsPath();
    const auto ler = [this, &arquivo](const QString& secao, const char* chave) {
        return m_utils.getFromConfig(secao, QString::fromLatin1(chave), arquivo);
    };
    const auto lerOu = [&ler](const QString& secao, const char* chave, const QString& padrao) {
        const QString valor = ler(secao, chave);
        return valor.isEmpty() ? padrao : valor;
    };

    passoDeCarga(QStringLiteral("Ler Horario do Primeiro Backup"), [&] {
        gHoraPriBkp = converterHora(lerOu(kGeral, "BKPM", QStringLiteral("00:00:00")));
    });
    passoDeCarga(QStringLiteral("Ler Horario do Segundo Backup"), [&] {
        gHoraSegBkp = converterHora(lerOu(kGeral, "BKPT", QStringLiteral("00:00:00")));
    });
    passoDeCarga(QStringLiteral("Gravar Data da Ultima Atualizacao"), [&] {
        QString ultimaAtualizacao = ler(kGeral, "ULTATU");
        if (ultimaAtualizacao.isEmpty()) {
            ultimaAtualizacao = TdmUtils::dateToString(platform::clock().today());
            m_utils.setToConfig(kGeral, QStringLiteral("ULTATU"), ultimaAtualizacao, arquivo);
        }
        gDataUltAtu = ultimaAtualizacao;
    });
    gVisaoGeral = ler(kGeral, "ENVVIS") == QLatin1String("1");

    const QString pastaPadrao =
        platform::joinPath(platform::programDir(), QStringLiteral("backup"));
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
    carregarPorta(ler(kEmail, "PORTA"), kPortaEmailPadrao, QStringLiteral("Ler Porta do E-mail"),
                  gPorta);
    gAutenticacao = ler(kEmail, "AUTENTICACAO") == QLatin1String("1");
    gDestinatario = lerOu(kEmail, "DESTINATARIO", instalacao.emailSuporte);

    gDiretorioFTP = ler(kFtp, "DIRETORIO");
    gUserNameFTP = ler(kFtp, "USERNAME");
    gHostFTP = ler(kFtp, "HOST");
    gSenhaFTP = descriptografarSenha(ler(kFtp, "CHAVE"));
    // 21, the FTP port: an empty port must not send the client's uploads to a port no FTP server
    // listens on.
    carregarPorta(ler(kFtp, "PORTA"), kPortaFtpPadrao, QStringLiteral("Ler Porta do FTP"),
                  gPortaFTP);
    gPassivoFTP = ler(kFtp, "PASSIVO") == QLatin1String("1");
    gSobrescreverFTP = ler(kFtp, "SOBRESCREVER") == QLatin1String("1");
    gTlsFTP = ler(kFtp, "TLS");
}

void TdmMonitor::carregarPorta(const QString& texto, qint32 padrao, const QString& descricao,
                               qint32& campo) {
    if (texto.isEmpty()) {
        campo = padrao;
        return;
    }
    bool ok = false;
    const qint32 valor = texto.trimmed().toInt(&ok, 10);
    campo = ok ? valor : padrao;
    if (!ok) {
        passoDeCarga(descricao, [&texto] {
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
    const QString armazenada = senha::codificar(ASenha);
    const QString descricao = QStringLiteral("Criptografar Senha de ") + ATipo;
    if (senha::decodificar(armazenada) == ASenha) {
        logSistemaMonitor(gHandle, QStringLiteral("Criptografar"), descricao,
                          QStringLiteral("Realizado"), {});
    } else {
        logSistemaMonitor(gHandle, QStringLiteral("Criptografar"), descricao,
                          QStringLiteral("Erro"), QStringLiteral("Erro ao tentar gravar a Senha"));
    }
    return armazenada;
}

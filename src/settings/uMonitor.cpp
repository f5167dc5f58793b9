/*
 * Binds the monitor's shared state to free functions that take what they need as arguments, so
 * those functions work on references to the object's fields. Loading fills the g fields from the
 * settings; connecting to a database passes gHandle and gEmpresario to be set for it; mail then
 * reads gHandle and the account fields. An alert sent before the state is loaded would therefore
 * go out with the fields' initial values.
 */
#include "settings/uMonitor.h"

#include "db/BancosErp.h"
#include "db/Conexao.h"
#include "instalacao/SenhaArmazenada.h"
#include "log/LogSistema.h"
#include "mail/EnvioAlerta.h"
#include "platform/Error.h"
#include "settings/ConfiguracaoMonitor.h"

TdmMonitor* dmMonitor = nullptr;

// The code is the index into the table, so the order of the keys must follow CodigoCarimbo: 6
// gives ULTEST, while -1 and 8 fall outside the eight entries and give an empty text.
QString chaveDoCarimbo(int codigo) {
    static const char* const chaves[] = {"ULTBKP", "ULTUPL", "ULTINS", "ULTATI",
                                         "ULTDES", "ULTPAR", "ULTEST", "ULTENV"};
    if (codigo < 0 || codigo >= static_cast<int>(std::size(chaves))) {
        return {};
    }
    return QString::fromLatin1(chaves[codigo]);
}

TdmMonitor::TdmMonitor(TdmUtils& utils) : m_utils(utils) {
    // The name filled in here must be kept, since the destructor needs it to remove the
    // connection.
    conBackup = db::novaConexao(QStringLiteral("conBackup"), &m_nomeConexao);
}

TdmMonitor::~TdmMonitor() {
    db::removerConexao(conBackup, m_nomeConexao);
}

// --- settings/ ---

void TdmMonitor::preencherVarGlobais() {
    configuracao::preencherVarGlobais(*this);
}

void TdmMonitor::atualizaDataUltimoProcessamento(int ATipo) {
    configuracao::gravarCarimbo(m_utils, ATipo);
}

QString TdmMonitor::descriptografarSenha(const QString& ASenha) const {
    return senha::decodificar(ASenha);
}

QString TdmMonitor::criptografarSenha(const QString& ASenha, const QString& ATipo) {
    const QString armazenada = senha::codificar(ASenha);
    // Runs before the return, so an exception from the check keeps the stored form from the
    // caller.
    configuracao::conferirSenhaArmazenada(*this, ASenha, armazenada, ATipo);
    return armazenada;
}

// --- log/ ---

void TdmMonitor::logSistemaMonitor(int AHandle, const QString& AAcao, const QString& ADescricao,
                                   const QString& AResultado, const QString& AExcecao) const {
    logsistema::anexarLinha(AHandle, AAcao, ADescricao, AResultado, AExcecao);
}

// Being noexcept, an exception that escaped from here would end the program; failures travel
// through falhas instead.
void TdmMonitor::registrarPasso(platform::DeferredErrors& falhas, int AHandle, const QString& AAcao,
                                const QString& ADescricao, const QString& AResultado,
                                const QString& AExcecao) const noexcept {
    logsistema::registrarPasso(falhas, AHandle, AAcao, ADescricao, AResultado, AExcecao);
}

// --- db/ ---

TDM& TdmMonitor::dm() const {
    if (m_dm == nullptr) {
        throw platform::Error(
            QStringLiteral("O modulo de banco de dados do ERP nao foi ligado ao monitor"));
    }
    return *m_dm;
}

bool TdmMonitor::conectarBancoDados(const QString& ABanco) {
    return db::conectarBancoDados(conBackup, db::servidorErp(m_utils), ABanco, instalacao, gHandle,
                                  gEmpresario);
}

// --- mail/ ---

void TdmMonitor::enviarEmailMonitor(qint32 APorta, bool AAutenticacao, const QString& AAssunto,
                                    const QString& ABcc, const QString& ACC, const QString& ACorpo,
                                    const QString& ADestinatario, const QString& AEmail,
                                    const QString& AHost, const QString& ANomeExib,
                                    const QString& AProtocolo, const QString& ASenha,
                                    const QString& AUsuario, const QString& AAnexo) {
    Q_UNUSED(ABcc);
    // The account is filled by position: two texts swapped in this list would still compile.
    alertas::enviarEmail(
        emailAlertas, m_utils, instalacao, gHandle,
        {APorta, AAutenticacao, AEmail, AHost, ANomeExib, AProtocolo, ASenha, AUsuario},
        {AAssunto, ACorpo}, ACC, ADestinatario, AAnexo);
}

// Passes no copy recipient and no attachment.
void TdmMonitor::enviarAlerta(const Alerta& alerta) {
    alertas::enviarEmail(
        emailAlertas, m_utils, instalacao, gHandle,
        {gPorta, gAutenticacao, gEmail, gHost, gNomeExib, gProtocolo, gSenha, gUsuario}, alerta, {},
        gDestinatario, {});
}

/*
 * Ties the monitor to the ERP module and connects it to one ERP database at a time, taking over
 * the handle and owner found there.
 */
#include "db/BancosErp.h"
#include "db/Conexao.h"
#include "platform/Error.h"
#include "settings/uMonitor.h"

TDM& TdmMonitor::dm() const {
    if (m_dm == nullptr) {
        throw platform::Error(
            QStringLiteral("O modulo de banco de dados do ERP nao foi ligado ao monitor"));
    }
    return *m_dm;
}

bool TdmMonitor::conectarBancoDados(const QString& ABanco) {
    // Holds a failure to write the log line until rethrow at the end, so it cannot interrupt the
    // connection work.
    platform::DeferredErrors falhaDoLog;
    const auto registrar = [this, &ABanco, &falhaDoLog](const QString& resultado,
                                                        const QString& excecao) {
        registrarPasso(falhaDoLog, gHandle, QStringLiteral("Conexao"),
                       QStringLiteral("Conexao com o Banco de Dados ") + ABanco + QLatin1Char('(') +
                           QString::number(gHandle) + QLatin1Char(')'),
                       resultado, excecao);
    };
    bool lida = false;
    try {
        db::abrirConexao(conBackup, db::servidorErp(m_utils), ABanco, instalacao);
        const db::IdentidadeErp identidade = db::lerIdentidade(conBackup);
        // Reached only when both the open and the identity read succeeded. The log line reads
        // gHandle when written, so success shows the new handle and an error the previous one.
        gHandle = identidade.handle;
        gEmpresario = identidade.empresario;
        lida = true;
    } catch (const std::exception& e) {
        registrar(QStringLiteral("Erro"), platform::mensagemDe(e));
    }
    if (lida) {
        registrar(QStringLiteral("Realizado"), {});
    }
    falhaDoLog.rethrow();
    return lida;
}

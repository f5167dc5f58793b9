#include "log/LogSistema.h"

#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "settings/uMonitor.h"
#include "util/uUtils.h"

#include <QFile>
#include <mutex>

namespace logsistema {

namespace {
std::mutex g_trava;
}

QString nomeArquivo(int handle, const QDate& data) {
    return platform::joinPath(platform::backupDir(),
                              QStringLiteral("Log") + QString::number(handle) +
                                  TdmUtils::soNumericos(TdmUtils::dateToString(data)) +
                                  QStringLiteral(".txt"));
}

void anexarLinha(int handle, const QString& acao, const QString& descricao,
                 const QString& resultado, const QString& excecao) {
    const QDateTime agora = platform::clock().now();
    const QString caminho = nomeArquivo(handle, agora.date());
    const QString linha =
        QStringList{QString::number(handle),         acao, descricao, resultado, excecao,
                    platform::timeText(agora.time())}
            .join(QLatin1Char('|')) +
        QStringLiteral("\r\n");

    const std::lock_guard trava(g_trava);
    QFile arquivo(caminho);
    const bool novo = !arquivo.exists();
    const auto falha = [&caminho, &arquivo] {
        return platform::Error(
            QStringLiteral("Erro ao gravar o log \"%1\": %2").arg(caminho, arquivo.errorString()));
    };
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Append)) {
        throw falha();
    }
    QByteArray dados;
    if (novo) {
        dados = QByteArrayLiteral("\xEF\xBB\xBF");
    }
    dados += linha.toUtf8();
    if (arquivo.write(dados) != dados.size() || !arquivo.flush()) {
        const platform::Error erro = falha();
        arquivo.close();
        throw erro;
    }
    arquivo.close();
    if (arquivo.error() != QFileDevice::NoError) {
        throw falha();
    }
}

} // namespace logsistema

void TdmMonitor::logSistemaMonitor(int AHandle, const QString& AAcao, const QString& ADescricao,
                                   const QString& AResultado, const QString& AExcecao) const {
    logsistema::anexarLinha(AHandle, AAcao, ADescricao, AResultado, AExcecao);
}

void TdmMonitor::registrarPasso(platform::DeferredErrors& falhas, int AHandle, const QString& AAcao,
                                const QString& ADescricao, const QString& AResultado,
                                const QString& AExcecao) const noexcept {
    falhas.run([&] { logSistemaMonitor(AHandle, AAcao, ADescricao, AResultado, AExcecao); });
}

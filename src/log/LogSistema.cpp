#include "log/LogSistema.h"

#include "platform/ArquivoSeguro.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "util/uUtils.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace logsistema {

namespace {

std::mutex g_trava;

QString textoErro(int erro) {
    return QString::fromLocal8Bit(std::strerror(erro));
}

struct Aberto {
    int fd = -1;
    bool novo = false;
    QString motivo; // when fd < 0
};

// The day's log for appending. The backup folder may be one a technician opened to others: the
// log is never reached through a link planted at its name (root would append to its target),
// nor is anything but a regular file taken (a FIFO would block the run; O_NONBLOCK keeps the
// open from waiting on one). A new log is created exclusively, readable by its owner alone
// whatever the umask. Every write lands at the end (O_APPEND), so the window's and the service's
// lines never overwrite each other.
Aberto abrir(const QString& caminho) {
    const QByteArray nome = QFile::encodeName(caminho);
    constexpr int kAnexar = O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    for (int tentativa = 0;; ++tentativa) {
        int fd = ::open(nome.constData(), kAnexar);
        bool novo = false;
        if (fd < 0 && errno == ENOENT) {
            fd = ::open(nome.constData(), kAnexar | O_CREAT | O_EXCL, 0600);
            // Created meanwhile by another program: append to it.
            if (fd < 0 && errno == EEXIST && tentativa < 8) {
                continue;
            }
            if (fd >= 0) {
                novo = true;
                (void)::fchmod(fd, 0600); // the umask may have taken bits, never added any
            }
        }
        if (fd < 0) {
            const int erro = errno;
            return {-1, false,
                    erro == ELOOP ? QStringLiteral("o arquivo é um link") : textoErro(erro)};
        }
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            return {-1, false, QStringLiteral("não é um arquivo comum")};
        }
        return {fd, novo, {}};
    }
}

} // namespace

QString nomeArquivo(int handle, const QDate& data) {
    return platform::joinPath(platform::backupDir(),
                              QStringLiteral("Log") + QString::number(handle) +
                                  TdmUtils::soNumericos(TdmUtils::dateToString(data)) +
                                  QStringLiteral(".txt"));
}

void criarPasta() {
    if (QFileInfo(platform::rootDir()).isDir()) {
        (void)platform::criarPastaPrivada(platform::backupDir());
    }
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
    const auto falha = [&caminho](const QString& motivo) {
        return platform::Error(
            QStringLiteral("Erro ao gravar o log \"%1\": %2").arg(caminho, motivo));
    };
    const Aberto aberto = abrir(caminho);
    if (aberto.fd < 0) {
        throw falha(aberto.motivo);
    }
    QFile arquivo;
    if (!arquivo.open(aberto.fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                      QFileDevice::AutoCloseHandle)) {
        ::close(aberto.fd);
        throw falha(arquivo.errorString());
    }
    QByteArray dados;
    if (aberto.novo) {
        dados = QByteArrayLiteral("\xEF\xBB\xBF");
    }
    dados += linha.toUtf8();
    if (arquivo.write(dados) != dados.size() || !arquivo.flush()) {
        const platform::Error erro = falha(arquivo.errorString());
        arquivo.close();
        throw erro;
    }
    arquivo.close();
    if (arquivo.error() != QFileDevice::NoError) {
        throw falha(arquivo.errorString());
    }
}

void registrarPasso(platform::DeferredErrors& falhas, int handle, const QString& acao,
                    const QString& descricao, const QString& resultado,
                    const QString& excecao) noexcept {
    falhas.run([&] { anexarLinha(handle, acao, descricao, resultado, excecao); });
}

} // namespace logsistema

#include "ServicoCompanheiro.h"

#include <QFile>
#include <QSaveFile>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace companheiro {

namespace {

int g_pipeDeSinais[2] = {-1, -1};

extern "C" void aoReceberSinal(int sinal) {
    const int salvo = errno;
    const char byte = static_cast<char>(sinal);
    [[maybe_unused]] const ssize_t escrito = ::write(g_pipeDeSinais[1], &byte, 1);
    errno = salvo;
}

bool instalarTratadores() {
    if (::pipe2(g_pipeDeSinais, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    struct sigaction acao {};
    acao.sa_handler = aoReceberSinal;
    sigemptyset(&acao.sa_mask);
    acao.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &acao, nullptr) == 0 && ::sigaction(SIGINT, &acao, nullptr) == 0;
}

// systemd's readiness protocol: one datagram to the socket named in $NOTIFY_SOCKET ("@" starts
// an abstract name).
void avisarSystemd(const char* mensagem) {
    const QByteArray caminho = qgetenv("NOTIFY_SOCKET");
    sockaddr_un endereco{};
    if (caminho.isEmpty() || static_cast<size_t>(caminho.size()) >= sizeof(endereco.sun_path)) {
        return;
    }
    endereco.sun_family = AF_UNIX;
    std::memcpy(endereco.sun_path, caminho.constData(), caminho.size());
    if (endereco.sun_path[0] == '@') {
        endereco.sun_path[0] = '\0';
    }
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return;
    }
    const auto tamanho = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + caminho.size());
    ::sendto(fd, mensagem, std::strlen(mensagem), MSG_NOSIGNAL,
             reinterpret_cast<const sockaddr*>(&endereco), tamanho);
    ::close(fd);
}

// runit's readiness: the run script names a file in $TOLV_READY_FILE; our process id in it tells
// the check script that this very process is ready.
bool avisarRunit(const QString& arquivo) {
    QSaveFile pronto(arquivo);
    const QByteArray conteudo = QByteArray::number(static_cast<qint64>(::getpid())) + '\n';
    return pronto.open(QIODevice::WriteOnly) && pronto.write(conteudo) == conteudo.size() &&
           pronto.commit();
}

void retirarAvisoRunit(const QString& arquivo) {
    QFile pronto(arquivo);
    if (pronto.open(QIODevice::ReadOnly) &&
        pronto.readAll().trimmed() == QByteArray::number(static_cast<qint64>(::getpid()))) {
        pronto.close();
        pronto.remove();
    }
}

} // namespace

int executarServico(QCoreApplication& app) {
    if (!instalarTratadores()) {
        fprintf(stderr, "TolvarenaSVC: nao foi possivel tratar os sinais de parada: %s\n",
                std::strerror(errno));
        return 1;
    }
    QSocketNotifier avisoDeSinal(g_pipeDeSinais[0], QSocketNotifier::Read);
    QObject::connect(&avisoDeSinal, &QSocketNotifier::activated, &app, [&app] {
        char sinais[16];
        while (::read(g_pipeDeSinais[0], sinais, sizeof(sinais)) > 0) {
        }
        app.exit(0);
    });

    const QString arquivoPronto = qEnvironmentVariable("TOLV_READY_FILE");
    if (!arquivoPronto.isEmpty() && !avisarRunit(arquivoPronto)) {
        fprintf(stderr, "TolvarenaSVC: nao foi possivel gravar \"%s\"\n",
                qPrintable(arquivoPronto));
        return 1;
    }
    avisarSystemd("READY=1");

    const int codigo = app.exec();

    avisarSystemd("STOPPING=1");
    if (!arquivoPronto.isEmpty()) {
        retirarAvisoRunit(arquivoPronto);
    }
    return codigo;
}

} // namespace companheiro

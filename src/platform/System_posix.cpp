/*
 * Answers questions about the machine by reading /proc and os-release files and by calling uname,
 * getpwuid_r and getaddrinfo. Every call asks the system anew: the functions share no state and
 * need no order. lerArquivo feeds the process list, os-release and the route tables, while
 * resolver feeds both host lookups, which must free the list it returns. A failure raises nothing
 * and comes back as an empty value or false, so callers can't tell an unreadable source from an
 * absent fact.
 */
#include "platform/System.h"

#include <QDir>
#include <QFile>
#include <arpa/inet.h>
#include <netdb.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

namespace platform {

QString inicioDoProcesso(const QString& pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray texto = stat.readAll();
    // The command name (field 2) may hold blanks and parentheses: count after its last ')'.
    const qsizetype fim = texto.lastIndexOf(')');
    if (fim < 0) {
        return {};
    }
    // Skipping ") " puts field 3, the state, at index 0, so field 22 lands at index 19. With "7
    // (a) b) S 1 ..." the last parenthesis is the one after b, and campos.at(0) is "S".
    const QList<QByteArray> campos = texto.mid(fim + 2).split(' ');
    return campos.size() > 19 ? QString::fromLatin1(campos.at(19)) : QString();
}

namespace {

// A file that can't be opened and an empty one give the same result; the callers treat both as
// nothing to read.
QByteArray lerArquivo(const QString& caminho) {
    QFile arquivo(caminho);
    // /proc files report size 0: read until the end instead of trusting the size.
    return arquivo.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ? arquivo.readAll()
                                                                     : QByteArray();
}

QString lerLink(const QByteArray& caminho) {
    std::vector<char> alvo(4096);
    const ssize_t n = ::readlink(caminho.constData(), alvo.data(), alvo.size());
    // readlink adds no terminating zero and cuts a long target silently. A result that fills all
    // 4096 bytes may be cut, so it counts as unreadable rather than as a wrong path.
    if (n <= 0 || static_cast<size_t>(n) >= alvo.size()) {
        return {};
    }
    QString texto = QFile::decodeName(QByteArray(alvo.data(), static_cast<qsizetype>(n)));
    // The kernel marks a program file replaced or removed since the start (an update, say).
    const QString apagado = QStringLiteral(" (deleted)");
    if (texto.endsWith(apagado)) {
        texto.chop(apagado.size());
    }
    return texto;
}

// The text of a quoted or plain os-release value.
QString valorOsRelease(const QString& bruto) {
    // The size check keeps a lone quote from serving as both the opening and the closing one.
    if (bruto.size() >= 2 &&
        (bruto.front() == QLatin1Char('"') || bruto.front() == QLatin1Char('\'')) &&
        bruto.back() == bruto.front()) {
        const QChar aspas = bruto.front();
        const QString dentro = bruto.mid(1, bruto.size() - 2);
        // Single quotes take their content literally, as in a shell, so backslashes stay.
        if (aspas == QLatin1Char('\'')) {
            return dentro;
        }
        QString valor;
        for (qsizetype i = 0; i < dentro.size(); ++i) {
            if (dentro.at(i) == QLatin1Char('\\') && i + 1 < dentro.size()) {
                ++i;
            }
            valor += dentro.at(i);
        }
        return valor;
    }
    return bruto;
}

// The caller owns the returned list and must pass it to freeaddrinfo. Null stands for an empty
// name as well as for a failed lookup.
struct addrinfo* resolver(const QString& host, int familia) {
    if (host.isEmpty()) {
        return nullptr;
    }
    struct addrinfo dicas {};
    dicas.ai_family = familia;
    // Without a socket type, getaddrinfo may list the same address once for each type.
    dicas.ai_socktype = SOCK_STREAM;
    struct addrinfo* resultado = nullptr;
    if (::getaddrinfo(host.toUtf8().constData(), nullptr, &dicas, &resultado) != 0) {
        return nullptr;
    }
    return resultado;
}

// Route flags of the kernel: the route is up; it rejects what it matches (an "unreachable").
constexpr unsigned kRotaAtiva = 0x0001;
constexpr unsigned kRotaRecusa = 0x0200;

// Takes the flags as hexadecimal text. "0003" has the active bit and lacks the reject bit, so it
// is usable; "0201" is active but rejects, so it is not. Text that isn't a number counts as
// unusable.
bool rotaUtil(const QByteArray& flagsHex) {
    bool ok = false;
    const unsigned flags = flagsHex.toUInt(&ok, 16);
    return ok && (flags & kRotaAtiva) != 0 && (flags & kRotaRecusa) == 0;
}

bool rotaPadraoIPv4(const QString& tabela) {
    const QList<QByteArray> linhas = lerArquivo(tabela).split('\n');
    // Iface Destination Gateway Flags RefCnt Use Metric Mask ...; the first line is a header.
    for (qsizetype i = 1; i < linhas.size(); ++i) {
        const QList<QByteArray> campos = linhas.at(i).simplified().split(' ');
        if (campos.size() >= 8 && campos.at(1) == "00000000" && campos.at(7) == "00000000" &&
            rotaUtil(campos.at(3))) {
            return true;
        }
    }
    return false;
}

bool rotaPadraoIPv6(const QString& tabela) {
    // destination, prefix length, source, source prefix, next hop, metric, refcnt, use,
    // flags, interface; no header.
    for (const QByteArray& linha : lerArquivo(tabela).split('\n')) {
        const QList<QByteArray> campos = linha.simplified().split(' ');
        // The kernel writes the address as 32 hex digits without colons, so ::/0 is 32 zeros with
        // prefix length "00".
        if (campos.size() >= 10 && campos.at(0) == QByteArray(32, '0') && campos.at(1) == "00" &&
            rotaUtil(campos.at(8))) {
            return true;
        }
    }
    return false;
}

} // namespace

QList<ProcessEntry> runningProcesses() {
    QList<ProcessEntry> processos;
    const QStringList pids =
        QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        bool numero = false;
        const qint64 id = pid.toLongLong(&numero);
        // /proc also holds folders such as "sys" that are no processes.
        if (!numero) {
            continue;
        }
        const QString pasta = QStringLiteral("/proc/") + pid;
        QByteArray nome = lerArquivo(pasta + QStringLiteral("/comm"));
        if (nome.isEmpty()) {
            continue; // ended meanwhile
        }
        // Only the kernel's own line end goes; trimming would also eat blanks that belong to the
        // name.
        if (nome.endsWith('\n')) {
            nome.chop(1);
        }
        const QByteArray linhaDeComando = lerArquivo(pasta + QStringLiteral("/cmdline"));
        ProcessEntry p;
        p.pid = id;
        p.name = QString::fromLocal8Bit(nome);
        // Arguments in cmdline are separated by zero bytes, so the first word may hold blanks.
        // Kernel threads have an empty cmdline and get an empty argv0.
        p.argv0 = QFile::decodeName(linhaDeComando.left(linhaDeComando.indexOf('\0')));
        p.executable = lerLink(QFile::encodeName(pasta + QStringLiteral("/exe")));
        processos.append(p);
    }
    return processos;
}

QMap<QString, QString> osRelease(const QString& path) {
    QByteArray conteudo;
    if (!path.isEmpty()) {
        conteudo = lerArquivo(path);
    } else {
        conteudo = lerArquivo(QStringLiteral("/etc/os-release"));
        // An empty /etc/os-release falls through to the second path just as a missing one does.
        if (conteudo.isEmpty()) {
            conteudo = lerArquivo(QStringLiteral("/usr/lib/os-release"));
        }
    }
    QMap<QString, QString> valores;
    for (const QString& linha : QString::fromUtf8(conteudo).split(QLatin1Char('\n'))) {
        const QString l = linha.trimmed();
        const qsizetype igual = l.indexOf(QLatin1Char('='));
        // A position of 0 means a line with no key, -1 one with no equals sign. For a repeated key
        // the last line wins, since insert replaces.
        if (l.isEmpty() || l.startsWith(QLatin1Char('#')) || igual <= 0) {
            continue;
        }
        valores.insert(l.left(igual).trimmed(), valorOsRelease(l.mid(igual + 1).trimmed()));
    }
    return valores;
}

QString kernelRelease() {
    struct utsname u {};
    return ::uname(&u) == 0 ? QString::fromLocal8Bit(u.release) : QString();
}

bool is64BitSystem() {
    struct utsname u {};
    return ::uname(&u) == 0 && QByteArray(u.machine).contains("64");
}

QString userName() {
    std::vector<char> buffer(16384);
    struct passwd entrada {};
    struct passwd* achado = nullptr;
    // getpwuid_r also returns 0 when the user has no entry, and then leaves achado null. The name
    // points into buffer, so it is copied into a QString before the buffer goes.
    if (::getpwuid_r(::geteuid(), &entrada, buffer.data(), buffer.size(), &achado) == 0 &&
        achado != nullptr && achado->pw_name != nullptr) {
        return QString::fromLocal8Bit(achado->pw_name);
    }
    const QString usuario = qEnvironmentVariable("USER");
    return usuario.isEmpty() ? qEnvironmentVariable("LOGNAME") : usuario;
}

QString ipv4Address(const QString& host) {
    struct addrinfo* enderecos = resolver(host, AF_INET);
    QString texto;
    for (const struct addrinfo* a = enderecos; a != nullptr; a = a->ai_next) {
        if (a->ai_family == AF_INET) {
            char buffer[INET_ADDRSTRLEN] = {};
            const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
            if (::inet_ntop(AF_INET, &ipv4->sin_addr, buffer, sizeof(buffer)) != nullptr) {
                texto = QString::fromLatin1(buffer);
                break;
            }
        }
    }
    if (enderecos != nullptr) {
        ::freeaddrinfo(enderecos);
    }
    return texto;
}

bool resolves(const QString& host) {
    struct addrinfo* enderecos = resolver(host, AF_UNSPEC);
    // resolver already turned failures into null, so any list here means at least one address.
    if (enderecos == nullptr) {
        return false;
    }
    ::freeaddrinfo(enderecos);
    return true;
}

bool hasDefaultRoute(const QString& ipv4Table, const QString& ipv6Table) {
    // The IPv6 table is read only when IPv4 has no default route.
    return rotaPadraoIPv4(ipv4Table) || rotaPadraoIPv6(ipv6Table);
}

} // namespace platform

#include "platform/IniFile.h"

#include "platform/ArquivoSeguro.h"
#include "platform/Error.h"
#include "platform/FileLock.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::ini {

namespace {

const QByteArray kBom("\xEF\xBB\xBF");

// The file as raw lines, so that lines the write does not touch are kept byte for byte.
struct Conteudo {
    bool temBom = false;
    bool utf8 = true; // else Windows-1252
    QByteArray fimDeLinha = "\r\n";
    bool terminaComFimDeLinha = true;
    std::vector<QByteArray> linhas; // without their line ends
};

// A settings file that is not UTF-8 comes from the Windows installation, whose code page is
// Windows-1252: Latin-1 except for 0x80-0x9F. Kept here rather than asked of the system's codecs,
// which need ICU. The five bytes Windows leaves undefined map to the C1 controls, as Windows does.
constexpr char16_t kCp1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString deCp1252(const QByteArray& bytes) {
    QString texto(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        texto[i] = QChar(b >= 0x80 && b < 0xA0 ? kCp1252[b - 0x80] : char16_t(b));
    }
    return texto;
}

// Nothing when a character has no Windows-1252 byte: a '?' in its place would change the value.
std::optional<QByteArray> paraCp1252(const QString& texto) {
    QByteArray bytes;
    bytes.reserve(texto.size());
    for (const QChar c : texto) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u < 0x100)) {
            bytes.append(static_cast<char>(u));
            continue;
        }
        const char16_t* fim = std::end(kCp1252);
        const char16_t* achado = std::find(std::begin(kCp1252), fim, u);
        if (achado == fim) {
            return std::nullopt;
        }
        bytes.append(static_cast<char>(0x80 + (achado - std::begin(kCp1252))));
    }
    return bytes;
}

QString decodificar(const Conteudo& c, const QByteArray& linha) {
    return c.utf8 ? QString::fromUtf8(linha) : deCp1252(linha);
}

std::optional<QByteArray> codificar(const Conteudo& c, const QString& texto) {
    if (c.utf8) {
        return texto.toUtf8();
    }
    return paraCp1252(texto);
}

Conteudo separar(QByteArray dados) {
    Conteudo c;
    if (dados.startsWith(kBom)) {
        c.temBom = true;
        dados.remove(0, kBom.size());
    }
    QStringDecoder decodificador(QStringDecoder::Utf8);
    const QString decodificado = decodificador.decode(dados);
    Q_UNUSED(decodificado);
    c.utf8 = !decodificador.hasError();
    if (!dados.isEmpty() && !dados.contains("\r\n")) {
        c.fimDeLinha = "\n";
    }
    c.terminaComFimDeLinha = dados.isEmpty() || dados.endsWith('\n');
    for (QByteArray& linha : dados.split('\n')) {
        if (linha.endsWith('\r')) {
            linha.chop(1);
        }
        c.linhas.push_back(linha);
    }
    if (c.terminaComFimDeLinha) {
        c.linhas.pop_back(); // the empty piece after the last line end
    }
    return c;
}

// The section name of a "[name]" line, or nothing.
std::optional<QString> nomeDaSecao(const QString& linha) {
    const QString t = linha.trimmed();
    if (!t.startsWith(QLatin1Char('['))) {
        return std::nullopt;
    }
    const qsizetype fim = t.indexOf(QLatin1Char(']'));
    return (fim < 0 ? t.mid(1) : t.mid(1, fim - 1)).trimmed();
}

bool mesmoNome(const QString& a, const QString& b) {
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// Index range [inicio, fim) of the lines inside the first section called `secao`; inicio is the
// header line. Nothing when the section is absent.
std::optional<std::pair<size_t, size_t>> localizarSecao(const Conteudo& c, const QString& secao) {
    for (size_t i = 0; i < c.linhas.size(); ++i) {
        const auto nome = nomeDaSecao(decodificar(c, c.linhas[i]));
        if (!nome || !mesmoNome(*nome, secao)) {
            continue;
        }
        size_t fim = i + 1;
        while (fim < c.linhas.size() && !nomeDaSecao(decodificar(c, c.linhas[fim]))) {
            ++fim;
        }
        return std::make_pair(i, fim);
    }
    return std::nullopt;
}

bool ehComentario(const QString& linha) {
    const QString t = linha.trimmed();
    return t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#'));
}

// Index of the key's line inside the section, or nothing.
std::optional<size_t> localizarChave(const Conteudo& c, std::pair<size_t, size_t> secao,
                                     const QString& chave, QString* valor = nullptr,
                                     QString* nomeOriginal = nullptr) {
    for (size_t i = secao.first + 1; i < secao.second; ++i) {
        const QString linha = decodificar(c, c.linhas[i]);
        if (ehComentario(linha)) {
            continue;
        }
        const qsizetype igual = linha.indexOf(QLatin1Char('='));
        if (igual < 0 || !mesmoNome(linha.left(igual), chave)) {
            continue;
        }
        if (valor != nullptr) {
            *valor = linha.mid(igual + 1).trimmed();
        }
        if (nomeOriginal != nullptr) {
            *nomeOriginal = linha.left(igual).trimmed();
        }
        return i;
    }
    return std::nullopt;
}

} // namespace

QString valueAsRead(const QString& value) {
    const qsizetype fim = value.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    return (fim < 0 ? value : value.left(fim)).trimmed().left(kMaxValueLength);
}

QString readValue(const QString& path, const QString& section, const QString& key) {
    QFile arquivo(path);
    if (!arquivo.open(QIODevice::ReadOnly)) {
        return {};
    }
    const Conteudo c = separar(arquivo.readAll());
    arquivo.close();
    const auto secao = localizarSecao(c, section);
    if (!secao) {
        return {};
    }
    QString valor;
    if (!localizarChave(c, *secao, key, &valor)) {
        return {};
    }
    return valor.left(kMaxValueLength);
}

QString lockFilePath(const QString& path) {
    return path + QStringLiteral(".lock");
}

namespace {

// The settings file as it is now: nothing when absent. Never through a link, and nothing but a
// regular file (a FIFO would block the read): as root, a link planted at a settings file's name
// would have its target read and replaced.
struct Atual {
    bool existe = false;
    QByteArray dados;
    mode_t modo = 0600;
};

Result<Atual> lerAtual(const QString& path) {
    const QByteArray nome = QFile::encodeName(path);
    const int fd = ::open(nome.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int erro = errno;
        if (erro == ENOENT) {
            return Atual{};
        }
        if (erro == ELOOP) {
            return failure(QStringLiteral("o arquivo é um link"));
        }
        return failure(QString::fromLocal8Bit(std::strerror(erro)));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return failure(QStringLiteral("não é um arquivo comum"));
    }
    QFile arquivo;
    if (!arquivo.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return failure(arquivo.errorString());
    }
    Atual atual;
    atual.existe = true;
    atual.dados = arquivo.readAll();
    atual.modo = info.st_mode & 0777;
    if (arquivo.error() != QFileDevice::NoError) {
        return failure(arquivo.errorString());
    }
    return atual;
}

// Writes `dados` to a new temporary file beside `path`, flushed to the disk with the rights
// `modo`, and renames it over `path`.
Status substituir(const QString& path, const QByteArray& dados, mode_t modo) {
    const QFileInfo info(path);
    const QString pasta = info.absolutePath();
    QFile temporario;
    const Result<QString> criado = criarTemporario(temporario, pasta, QStringLiteral(".tolvtmp-"),
                                                   QLatin1Char('.') + info.fileName());
    if (!criado) {
        return failure(criado.error());
    }
    const auto desistir = [&](const QString& motivo) {
        temporario.close();
        QFile::remove(*criado);
        return failure(motivo);
    };
    // Only here may the rights widen to those of the file replaced, once the file is ours.
    if (::fchmod(temporario.handle(), modo) != 0) {
        const int erro = errno;
        if (guardaPermissoes(pasta)) {
            return desistir(QString::fromLocal8Bit(std::strerror(erro)));
        }
    }
    if (temporario.write(dados) != dados.size() || !temporario.flush()) {
        return desistir(temporario.errorString());
    }
    if (::fsync(temporario.handle()) != 0 && errno != EINVAL && errno != EROFS) {
        return desistir(QString::fromLocal8Bit(std::strerror(errno)));
    }
    temporario.close();
    if (temporario.error() != QFileDevice::NoError) {
        return desistir(temporario.errorString());
    }
    if (::rename(QFile::encodeName(*criado).constData(), QFile::encodeName(path).constData()) !=
        0) {
        return desistir(QString::fromLocal8Bit(std::strerror(errno)));
    }
    // The new name on the disk too, so that a stamp written before a power cut is still there
    // after it. The value is in place either way: a folder that cannot be flushed is no failure.
    (void)sincronizarPasta(pasta);
    return done();
}

} // namespace

void writeValue(const QString& path, const QString& section, const QString& key,
                const QString& value) {
    writeValues(path, {Entry{section, key, value}});
}

void writeValues(const QString& path, const std::vector<Entry>& entries) {
    const auto falha = [&path](const QString& motivo) {
        return Error(
            QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(path, motivo));
    };
    // A line break would end the value there and start a stray line of its own.
    for (const Entry& e : entries) {
        if (e.value.contains(QLatin1Char('\r')) || e.value.contains(QLatin1Char('\n'))) {
            throw falha(QStringLiteral("o valor de [%1] %2 contém uma quebra de linha")
                            .arg(e.section, e.key));
        }
    }

    // From the read to the rename: a second writer meanwhile would lose the keys of one of us.
    FileLock trava(lockFilePath(path));
    const Result<bool> tomada = trava.lockWithin(kLockWaitMs);
    if (!tomada) {
        throw falha(tomada.error());
    }
    if (!*tomada) {
        throw falha(QStringLiteral("outro programa o está gravando; a trava \"%1\" não foi "
                                   "liberada em %2 s")
                        .arg(trava.path())
                        .arg(kLockWaitMs / 1000));
    }

    const Result<Atual> atual = lerAtual(path);
    if (!atual) {
        throw falha(atual.error());
    }
    Conteudo c;
    if (atual->existe) {
        c = separar(atual->dados);
    }
    for (const Entry& e : entries) {
        const auto linhaCodificada = [&](const QString& texto) {
            std::optional<QByteArray> bytes = codificar(c, texto);
            if (!bytes) {
                throw falha(QStringLiteral("o valor de [%1] %2 tem caracteres que a codificação "
                                           "do arquivo (Windows-1252) não representa")
                                .arg(e.section, e.key));
            }
            return *bytes;
        };

        const auto secao = localizarSecao(c, e.section);
        if (!secao) {
            c.linhas.push_back(linhaCodificada(QLatin1Char('[') + e.section + QLatin1Char(']')));
            c.linhas.push_back(linhaCodificada(e.key + QLatin1Char('=') + e.value));
            // A section added at the end ends with its line end, whatever the file did before.
            c.terminaComFimDeLinha = true;
            continue;
        }
        QString valorAtual;
        QString nomeOriginal;
        if (const auto linha = localizarChave(c, *secao, e.key, &valorAtual, &nomeOriginal)) {
            if (e.onlyWhenEmpty && !valorAtual.isEmpty()) {
                continue;
            }
            c.linhas[*linha] = linhaCodificada(nomeOriginal + QLatin1Char('=') + e.value);
        } else {
            // After the section's last non-blank line, so blank lines between sections stay.
            size_t onde = secao->second;
            while (onde > secao->first + 1 && c.linhas[onde - 1].trimmed().isEmpty()) {
                --onde;
            }
            c.linhas.insert(c.linhas.begin() + static_cast<std::ptrdiff_t>(onde),
                            linhaCodificada(e.key + QLatin1Char('=') + e.value));
        }
    }

    QByteArray dados;
    if (c.temBom) {
        dados += kBom;
    }
    for (size_t i = 0; i < c.linhas.size(); ++i) {
        dados += c.linhas[i];
        if (i + 1 < c.linhas.size() || c.terminaComFimDeLinha) {
            dados += c.fimDeLinha;
        }
    }
    if (atual->existe && dados == atual->dados) {
        return; // nothing changes: the file stays as it is, its time included
    }
    // The settings files hold passwords in a form anyone can reverse: a new one is readable by
    // its owner alone. An existing file keeps the permissions it has.
    const Status gravado = substituir(path, dados, atual->existe ? atual->modo : 0600);
    if (!gravado) {
        throw falha(gravado.error());
    }
}

} // namespace platform::ini

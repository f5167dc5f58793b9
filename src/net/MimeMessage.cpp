#include "net/MimeMessage.h"

#include "platform/Paths.h"

#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QUuid>
#include <cstring>

namespace net {

namespace {

const QByteArray kCrlf = "\r\n";

// Line breaks in header text would start a new header: they become blanks.
QString semQuebras(const QString& texto) {
    QString limpo = texto;
    for (QChar& c : limpo) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            c = QLatin1Char(' ');
        }
    }
    return limpo;
}

bool asciiImprimivel(const QString& texto) {
    for (const QChar c : texto) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E) {
            return false;
        }
    }
    return true;
}

// Encoded words of at most 75 characters, never splitting a character's UTF-8 bytes, joined by
// folding whitespace.
QByteArray palavrasCodificadas(const QString& texto) {
    const QByteArray utf8 = texto.toUtf8();
    constexpr qsizetype kMaxBytes = 45; // 60 base64 characters + 12 of the frame = 72
    QList<QByteArray> palavras;
    qsizetype inicio = 0;
    while (inicio < utf8.size()) {
        qsizetype fim = qMin(inicio + kMaxBytes, utf8.size());
        while (fim < utf8.size() && fim > inicio &&
               (static_cast<unsigned char>(utf8[fim]) & 0xC0) == 0x80) {
            --fim; // do not cut inside a multi-byte character
        }
        palavras << "=?UTF-8?B?" + utf8.mid(inicio, fim - inicio).toBase64() + "?=";
        inicio = fim;
    }
    return palavras.join("\r\n ");
}

QByteArray frase(const QString& nome) {
    const QString limpo = semQuebras(nome).trimmed();
    if (asciiImprimivel(limpo) && !limpo.contains(QStringLiteral("=?")) && limpo.size() < 200) {
        QByteArray citado = limpo.toLatin1();
        citado.replace('\\', "\\\\").replace('"', "\\\"");
        return '"' + citado + '"';
    }
    return palavrasCodificadas(limpo);
}

// Characters that never stand in an address we send to: they would end the address, start a
// comment or a new header, or need the SMTPUTF8 extension.
bool caractereDeEndereco(QChar c) {
    const char16_t u = c.unicode();
    if (u <= 0x20 || u >= 0x7F) {
        return false;
    }
    return std::strchr("<>()[]\\,;:\"", static_cast<char>(u)) == nullptr;
}

QByteArray dataRfc5322(const QDateTime& quando) {
    const QDateTime local = quando.isValid() ? quando : QDateTime::currentDateTime();
    const int deslocamento = local.offsetFromUtc() / 60;
    const int absoluto = qAbs(deslocamento);
    return QLocale::c().toString(local, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")).toLatin1() +
           (deslocamento < 0 ? '-' : '+') +
           QByteArray::number(absoluto / 60).rightJustified(2, '0') +
           QByteArray::number(absoluto % 60).rightJustified(2, '0');
}

QByteArray listaDeCaixas(const QList<Mailbox>& caixas) {
    QList<QByteArray> partes;
    for (const Mailbox& m : caixas) {
        partes << encodeMailbox(m);
    }
    return partes.join(",\r\n ");
}

QByteArray dominioDe(const QString& endereco) {
    const qsizetype arroba = endereco.lastIndexOf(QLatin1Char('@'));
    const QString dominio = arroba >= 0 ? endereco.mid(arroba + 1) : QString();
    if (!dominio.isEmpty() && asciiImprimivel(dominio) && !dominio.contains(QLatin1Char(' '))) {
        return dominio.toLatin1();
    }
    const QString maquina = platform::hostName();
    return asciiImprimivel(maquina) && !maquina.isEmpty() ? maquina.toLatin1()
                                                          : QByteArray("localhost");
}

// The base64 of a chunk that is a multiple of 57 bytes gives whole 76-character lines.
constexpr qint64 kBlocoDeArquivo = 57 * 1024;

QByteArray linhasBase64(const QByteArray& dados) {
    const QByteArray b64 = dados.toBase64();
    QByteArray linhas;
    linhas.reserve(b64.size() + b64.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < b64.size(); i += 76) {
        linhas += b64.mid(i, 76) + kCrlf;
    }
    return linhas;
}

} // namespace

void checkAddress(const QString& endereco) {
    bool valido = !endereco.isEmpty();
    for (const QChar c : endereco) {
        valido = valido && caractereDeEndereco(c);
    }
    if (!valido) {
        throw platform::Error(
            QStringLiteral("Endereço de e-mail inválido: \"%1\".").arg(semQuebras(endereco)));
    }
}

QList<Mailbox> parseAddressList(const QString& texto) {
    QStringList entradas;
    QString atual;
    bool entreAspas = false;
    for (const QChar c : texto) {
        if (c == QLatin1Char('"')) {
            entreAspas = !entreAspas;
        }
        if (!entreAspas && (c == QLatin1Char(',') || c == QLatin1Char(';'))) {
            entradas << atual;
            atual.clear();
        } else {
            atual += c;
        }
    }
    entradas << atual;

    QList<Mailbox> caixas;
    for (const QString& entrada : entradas) {
        const QString item = entrada.trimmed();
        if (item.isEmpty()) {
            continue;
        }
        Mailbox m;
        const qsizetype abre = item.lastIndexOf(QLatin1Char('<'));
        if (abre >= 0 && item.endsWith(QLatin1Char('>'))) {
            m.address = item.mid(abre + 1, item.size() - abre - 2).trimmed();
            m.name = item.left(abre).trimmed();
            if (m.name.size() >= 2 && m.name.startsWith(QLatin1Char('"')) &&
                m.name.endsWith(QLatin1Char('"'))) {
                m.name = m.name.mid(1, m.name.size() - 2);
            }
        } else {
            m.address = item;
        }
        checkAddress(m.address);
        caixas << m;
    }
    return caixas;
}

QByteArray encodeHeaderText(const QString& texto) {
    const QString limpo = semQuebras(texto);
    if (asciiImprimivel(limpo) && !limpo.contains(QStringLiteral("=?")) && limpo.size() <= 900) {
        return limpo.toLatin1();
    }
    return palavrasCodificadas(limpo);
}

QByteArray encodeMailbox(const Mailbox& mailbox) {
    checkAddress(mailbox.address);
    const QByteArray endereco = mailbox.address.toLatin1();
    if (mailbox.name.trimmed().isEmpty()) {
        return endereco;
    }
    return frase(mailbox.name) + " <" + endereco + '>';
}

QByteArray encodeFileNameParameter(const QByteArray& nome, const QString& arquivo) {
    if (asciiImprimivel(arquivo) && !arquivo.contains(QLatin1Char('"')) &&
        !arquivo.contains(QLatin1Char('\\'))) {
        return nome + "=\"" + arquivo.toLatin1() + '"';
    }
    return nome + "*=UTF-8''" + arquivo.toUtf8().toPercentEncoding("!#$&+-.^_`|~");
}

QByteArray encodeQuotedPrintable(const QByteArray& dados) {
    static const char kHex[] = "0123456789ABCDEF";
    QByteArray saida;
    saida.reserve(dados.size() + dados.size() / 8);
    int coluna = 0;
    for (qsizetype i = 0; i < dados.size(); ++i) {
        const auto c = static_cast<unsigned char>(dados[i]);
        if (c == '\r' && i + 1 < dados.size() && dados[i + 1] == '\n') {
            saida += kCrlf;
            coluna = 0;
            ++i;
            continue;
        }
        const bool fimDeLinha =
            i + 1 == dados.size() ||
            (dados[i + 1] == '\r' && i + 2 < dados.size() && dados[i + 2] == '\n');
        const bool literal =
            (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !fimDeLinha);
        const int largura = literal ? 1 : 3;
        if (coluna + largura > 75) {
            saida += "=\r\n";
            coluna = 0;
        }
        if (literal) {
            saida += static_cast<char>(c);
        } else {
            saida += '=';
            saida += kHex[c >> 4];
            saida += kHex[c & 0x0F];
        }
        coluna += largura;
    }
    return saida;
}

MimeMessage::MimeMessage()
    : m_boundary("=_TolvMonitor_" + QUuid::createUuid().toByteArray(QUuid::Id128)) {}

MimeMessage::~MimeMessage() = default;

void MimeMessage::addHtmlPart(const QString& html) {
    m_partes.push_back({"Content-Type: text/html; charset=UTF-8\r\n"
                        "Content-Transfer-Encoding: quoted-printable\r\n\r\n" +
                            encodeQuotedPrintable(html.toUtf8()) + kCrlf,
                        {}});
}

void MimeMessage::addInlineFile(const QString& path, const QByteArray& contentType,
                                const QByteArray& contentId) {
    const QString nome = QFileInfo(path).fileName();
    m_partes.push_back({"Content-Type: " + contentType + ";\r\n " +
                            encodeFileNameParameter("name", nome) +
                            "\r\nContent-Transfer-Encoding: base64\r\n"
                            "Content-Disposition: inline;\r\n " +
                            encodeFileNameParameter("filename", nome) + "\r\nContent-ID: <" +
                            contentId + ">\r\n\r\n",
                        path});
}

void MimeMessage::addAttachment(const QString& path) {
    const QString nome = QFileInfo(path).fileName();
    const QByteArray tipo =
        QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name().toLatin1();
    m_partes.push_back({"Content-Type: " + tipo + ";\r\n " + encodeFileNameParameter("name", nome) +
                            "\r\nContent-Transfer-Encoding: base64\r\n"
                            "Content-Disposition: attachment;\r\n " +
                            encodeFileNameParameter("filename", nome) + "\r\n\r\n",
                        path});
}

QStringList MimeMessage::recipients() const {
    QStringList enderecos;
    for (const Mailbox& m : m_to) {
        enderecos << m.address;
    }
    for (const Mailbox& m : m_cc) {
        enderecos << m.address;
    }
    return enderecos;
}

QByteArray MimeMessage::cabecalho() const {
    QByteArray h;
    h += "Date: " + dataRfc5322(m_date) + kCrlf;
    h += "From: " + encodeMailbox(m_from) + kCrlf;
    if (!m_replyTo.isEmpty()) {
        h += "Reply-To: " + encodeMailbox({{}, m_replyTo}) + kCrlf;
    }
    if (!m_to.isEmpty()) {
        h += "To: " + listaDeCaixas(m_to) + kCrlf;
    }
    if (!m_cc.isEmpty()) {
        h += "Cc: " + listaDeCaixas(m_cc) + kCrlf;
    }
    h += "Subject: " + encodeHeaderText(m_subject) + kCrlf;
    h += "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + '@' +
         dominioDe(m_from.address) + '>' + kCrlf;
    h += "MIME-Version: 1.0\r\n";
    h += "Content-Type: " + m_contentType + ";\r\n boundary=\"" + m_boundary + "\"\r\n";
    h += kCrlf;
    h += "This is a multi-part message in MIME format.\r\n";
    return h;
}

void MimeMessage::preparar() {
    m_fila.push_back({cabecalho(), {}});
    for (const Segmento& parte : m_partes) {
        m_fila.push_back({"\r\n--" + m_boundary + kCrlf + parte.texto, {}});
        if (!parte.arquivo.isEmpty()) {
            m_fila.push_back({{}, parte.arquivo});
        }
    }
    m_fila.push_back({"\r\n--" + m_boundary + "--\r\n", {}});
    m_preparado = true;
}

// Fills m_bloco with the next bytes; false when the message has ended.
bool MimeMessage::proximoBloco() {
    while (!m_fila.empty()) {
        Segmento& s = m_fila.front();
        if (s.arquivo.isEmpty()) {
            m_bloco = s.texto;
            m_fila.pop_front();
            if (!m_bloco.isEmpty()) {
                return true;
            }
            continue;
        }
        if (!m_arquivo) {
            m_arquivo = std::make_unique<QFile>(s.arquivo);
            if (!m_arquivo->open(QIODevice::ReadOnly)) {
                const QString motivo = m_arquivo->errorString();
                m_arquivo.reset();
                throw platform::Error(
                    QStringLiteral("Não foi possível ler o anexo %1: %2").arg(s.arquivo, motivo));
            }
        }
        QByteArray dados(kBlocoDeArquivo, Qt::Uninitialized);
        qint64 lidos = 0;
        while (lidos < kBlocoDeArquivo) {
            const qint64 n = m_arquivo->read(dados.data() + lidos, kBlocoDeArquivo - lidos);
            if (n < 0) {
                const QString motivo = m_arquivo->errorString();
                m_arquivo.reset();
                throw platform::Error(
                    QStringLiteral("Não foi possível ler o anexo %1: %2").arg(s.arquivo, motivo));
            }
            if (n == 0) {
                break;
            }
            lidos += n;
        }
        dados.truncate(lidos);
        if (lidos < kBlocoDeArquivo) {
            m_arquivo.reset();
            m_fila.pop_front();
        }
        if (!dados.isEmpty()) {
            m_bloco = linhasBase64(dados);
            return true;
        }
    }
    return false;
}

std::size_t MimeMessage::read(char* destino, std::size_t max) {
    if (!m_preparado) {
        preparar();
    }
    std::size_t escritos = 0;
    while (escritos < max) {
        if (m_posicao >= m_bloco.size()) {
            m_bloco.clear();
            m_posicao = 0;
            if (!proximoBloco()) {
                break;
            }
        }
        const std::size_t n =
            qMin(max - escritos, static_cast<std::size_t>(m_bloco.size() - m_posicao));
        std::memcpy(destino + escritos, m_bloco.constData() + m_posicao, n);
        m_posicao += static_cast<qsizetype>(n);
        escritos += n;
    }
    return escritos;
}

} // namespace net

/*
 * Finds, deletes and writes the XML files of the reports. One folder search serves both packing
 * and deletion, so the two agree on names and differ only over links. Report text passes through a
 * filter that drops what XML cannot hold before it reaches the stream writer. A document grows in
 * a byte array while its output file is already open; the bytes reach the disk only in the final
 * call, made once after the last element.
 */
#include "reports/ArquivosRelatorio.h"

#include "platform/ArquivoSeguro.h"
#include "platform/Error.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace relatorios {

namespace {

// `links`: also the links among them (to delete: removing a link never touches what it names).
QFileInfoList xmlDaPasta(const QString& pasta, bool links) {
    // Name filters of QDir ignore letter case unless told otherwise, and the order ignores it
    // too: both as the Windows file search the reports were written for.
    QFileInfoList lista;
    for (const QFileInfo& arquivo :
         QDir(pasta).entryInfoList({QStringLiteral("*.xml")}, QDir::Files | QDir::Hidden,
                                   QDir::Name | QDir::IgnoreCase)) {
        if (!arquivo.fileName().startsWith(platform::kPrefixoTemporario) &&
            (platform::arquivoRegular(arquivo.filePath()) || (links && arquivo.isSymLink()))) {
            lista << arquivo;
        }
    }
    return lista;
}

// The gap from 0xD800 to 0xDFFF shuts out surrogates, so a single UTF-16 unit can be tested too:
// 0x0B fails, 0x41 passes, and 0x1F600 passes only as a joined code point, through the last range.
bool valeEmXml(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

} // namespace

QString criarPastaRelatorios() {
    const QString pasta = platform::backupDir();
    const platform::Status criada = platform::criarPastaPrivada(pasta);
    if (!criada) {
        throw platform::Error(
            QStringLiteral("Erro ao criar a pasta %1: %2").arg(pasta, criada.error()));
    }
    return pasta;
}

QList<compactacao::ItemZip> documentosXml(const QString& pasta) {
    QList<compactacao::ItemZip> itens;
    for (const QFileInfo& arquivo : xmlDaPasta(pasta, false)) {
        itens << compactacao::ItemZip{arquivo.filePath(), arquivo.fileName()};
    }
    return itens;
}

void apagarDocumentosXml(const QString& pasta) {
    // Links count here although documentosXml skips them, so one named *.xml does not linger in
    // the folder.
    for (const QFileInfo& arquivo : xmlDaPasta(pasta, true)) {
        QFile::remove(arquivo.filePath());
    }
}

// --- XML ---

QString textoXml(const QString& texto) {
    const auto valido = [](QStringView t) {
        for (const char32_t c : t.toUcs4()) {
            if (!valeEmXml(c)) {
                return false;
            }
        }
        return true;
    };
    // Unpaired surrogates become U+FFFD in toUcs4 and would pass: look for them too.
    bool limpo = valido(texto);
    // A proper pair is stepped over as one: for 0xD83D 0xDE00 the inner ++i lands on the low half
    // and the loop moves past it. A half without its partner clears `limpo`, which also ends the
    // loop.
    for (qsizetype i = 0; limpo && i < texto.size(); ++i) {
        const QChar c = texto[i];
        if (c.isHighSurrogate() && i + 1 < texto.size() && texto[i + 1].isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            limpo = false;
        }
    }
    if (limpo) {
        return texto;
    }
    QString resultado;
    resultado.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto[i];
        // Pairs are copied without asking valeEmXml, since every pair decodes to a value from
        // 0x10000 to 0x10FFFF, all allowed. A refused character leaves nothing in its place: a,
        // 0x0B, b becomes ab.
        if (c.isHighSurrogate() && i + 1 < texto.size() && texto[i + 1].isLowSurrogate()) {
            resultado += c;
            resultado += texto[++i];
        } else if (!c.isSurrogate() && valeEmXml(c.unicode())) {
            resultado += c;
        }
    }
    return resultado;
}

void escreverTexto(QXmlStreamWriter& xml, const QString& elemento, const QString& texto) {
    xml.writeTextElement(elemento, textoXml(texto));
    if (xml.hasError()) {
        throw platform::Error(
            QStringLiteral("Erro ao gravar o elemento %1: o texto não pôde ser escrito em XML")
                .arg(elemento));
    }
}

// --- DocumentoXml ---

DocumentoXml::DocumentoXml(const QString& caminho) : m_arquivo(caminho), m_xml(&m_dados) {
    // m_xml writes through the address of m_dados, so m_dados must stay declared before it in the
    // class.
    if (const platform::Status aberto = m_arquivo.abrir(QStringLiteral(".xml")); !aberto) {
        throw platform::Error(
            QStringLiteral("Erro ao criar o arquivo %1: %2").arg(caminho, aberto.error()));
    }
    m_xml.setAutoFormatting(true);
    m_xml.writeStartDocument();
}

void DocumentoXml::gravar() {
    // Closes elements still open, so this must come before the error check and before m_dados is
    // written out.
    m_xml.writeEndDocument();
    if (m_xml.hasError()) {
        m_arquivo.descartar();
        throw platform::Error(
            QStringLiteral("Erro ao gravar o arquivo %1: o texto não pôde ser escrito em XML")
                .arg(m_arquivo.destino()));
    }
    QFile& arquivo = m_arquivo.arquivo();
    if (arquivo.write(m_dados) != m_dados.size()) {
        // The reason is read before discarding, while the QFile still holds the state of the
        // failed write.
        const QString motivo = arquivo.errorString();
        m_arquivo.descartar();
        throw platform::Error(
            QStringLiteral("Erro ao gravar o arquivo %1: %2").arg(m_arquivo.destino(), motivo));
    }
    if (const platform::Status gravado = m_arquivo.concluir(); !gravado) {
        throw platform::Error(QStringLiteral("Erro ao gravar o arquivo %1: %2")
                                  .arg(m_arquivo.destino(), gravado.error()));
    }
}

} // namespace relatorios

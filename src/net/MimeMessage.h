#pragma once

#include "net/SmtpClient.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QString>
#include <deque>
#include <memory>

// An Internet message with MIME parts, written as CRLF lines and handed to the SMTP client piece
// by piece: files are read and encoded while the message is being sent, one chunk at a time.
// Header values from outside text never carry a line break: non-ASCII text is written as
// encoded words (RFC 2047), file names as parameter values (RFC 2231), and every address is
// checked before it is used.
namespace net {

struct Mailbox {
    QString name; // display name, may be empty
    QString address;
    bool operator==(const Mailbox&) const = default;
};

// The addresses of a recipient text: separated by "," or ";" (not inside a quoted display
// name), blanks around each ignored, each either a bare address or a display name followed by
// the address in angle brackets. Empty entries are skipped. Raises platform::Error naming the
// entry whose address holds blanks, line breaks, non-ASCII or other characters no address has.
QList<Mailbox> parseAddressList(const QString& texto);

// The same check for one address.
void checkAddress(const QString& endereco);

class MimeMessage final : public MessageSource {
public:
    MimeMessage();
    ~MimeMessage() override;

    void setFrom(const Mailbox& from) { m_from = from; }
    void setReplyTo(const QString& address) { m_replyTo = address; }
    void setTo(const QList<Mailbox>& to) { m_to = to; }
    void setCc(const QList<Mailbox>& cc) { m_cc = cc; }
    void setSubject(const QString& subject) { m_subject = subject; }
    void setDate(const QDateTime& date) { m_date = date; }
    // The top-level content type without its boundary, e.g. multipart/related; type="text/html".
    void setContentType(const QByteArray& contentType) { m_contentType = contentType; }

    void addHtmlPart(const QString& html);
    // A file shown inside the text, referred to as cid:<contentId>.
    void addInlineFile(const QString& path, const QByteArray& contentType,
                       const QByteArray& contentId);
    void addAttachment(const QString& path);

    // The envelope recipients: every To and Cc address, in order.
    QStringList recipients() const;

    std::size_t read(char* destino, std::size_t max) override;

private:
    struct Segmento {
        QByteArray texto;
        QString arquivo; // base64 of this file when not empty
    };

    QByteArray cabecalho() const;
    void preparar();
    bool proximoBloco();

    Mailbox m_from;
    QString m_replyTo;
    QList<Mailbox> m_to;
    QList<Mailbox> m_cc;
    QString m_subject;
    QDateTime m_date;
    QByteArray m_contentType = "multipart/mixed";
    QByteArray m_boundary;
    std::deque<Segmento> m_partes;

    bool m_preparado = false;
    std::deque<Segmento> m_fila;
    std::unique_ptr<QFile> m_arquivo;
    QByteArray m_bloco;
    qsizetype m_posicao = 0;
};

// Header encodings, exposed for their tests.
QByteArray encodeHeaderText(const QString& texto); // unstructured text (Subject)
QByteArray encodeMailbox(const Mailbox& mailbox);
QByteArray encodeFileNameParameter(const QByteArray& nome, const QString& arquivo);
QByteArray encodeQuotedPrintable(const QByteArray& dados);

} // namespace net

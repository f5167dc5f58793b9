#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// The test SMTP server of scripts/test (aiosmtpd on 127.0.0.1) and what it received.
namespace testsupport {

struct SmtpServer {
    QString host, user, password;
    int portPlain = 0;     // no TLS, no login
    int portPlainAuth = 0; // no TLS, login over clear text
    int portStartTls = 0;  // STARTTLS, login required after it
    int portTls = 0;       // implicit TLS, login required
    // Implicit TLS, login required; also advertises CRAM-MD5, DIGEST-MD5 and NTLM and refuses them.
    int portTlsMechanisms = 0;
    int portTlsNoAuth = 0; // implicit TLS, offers no AUTH at all
    QString ca;            // the CA that signed the server's certificate (127.0.0.1, localhost)
    QString otherCa;       // an unrelated CA
    QString maildir;
    static QStringList variables();
    static SmtpServer fromEnv();
};

// An address no other test uses, so that a test finds its own messages in the shared maildir.
QString enderecoUnico(const QString& prefixo,
                      const QString& dominio = QStringLiteral("destino.test"));

// The messages whose envelope names `destinatario`, oldest first, as a mail reader sees them
// (tests/support/ler_mensagem.py): envelope, decoded headers, addresses, parts in order.
QList<QJsonObject> mensagensRecebidas(const QString& destinatario);

} // namespace testsupport

/*
 * Gives mail tests the settings of the test SMTP server and the messages that reached it. A test
 * sends to an address made unique, then asks for the mail of that address. Each such call reads
 * the maildir again and caches nothing. A message is expected as two files with the same base
 * name: a .json envelope, used to pick the recipient, and an .eml, which a Python helper turns
 * into JSON.
 */
#include "support/SmtpTestServer.h"

#include "platform/Error.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QUuid>

namespace testsupport {

// Must name the same variables that fromEnv() reads; one left out here would not be reported by
// missingEnv() and would show up only as an empty field or port 0.
QStringList SmtpServer::variables() {
    return {QStringLiteral("TOLV_TEST_SMTP_HOST"),
            QStringLiteral("TOLV_TEST_SMTP_PORT_PLAIN"),
            QStringLiteral("TOLV_TEST_SMTP_PORT_PLAIN_AUTH"),
            QStringLiteral("TOLV_TEST_SMTP_PORT_STARTTLS"),
            QStringLiteral("TOLV_TEST_SMTP_PORT_TLS"),
            QStringLiteral("TOLV_TEST_SMTP_PORT_TLS_MECHANISMS"),
            QStringLiteral("TOLV_TEST_SMTP_PORT_TLS_NOAUTH"),
            QStringLiteral("TOLV_TEST_SMTP_USER"),
            QStringLiteral("TOLV_TEST_SMTP_PASSWORD"),
            QStringLiteral("TOLV_TEST_SMTP_CA"),
            QStringLiteral("TOLV_TEST_SMTP_OTHER_CA"),
            QStringLiteral("TOLV_TEST_SMTP_MAILDIR")};
}

SmtpServer SmtpServer::fromEnv() {
    SmtpServer s;
    s.host = env("TOLV_TEST_SMTP_HOST");
    // toInt() yields 0 for an absent or non-numeric value, so a bad port does not fail here.
    s.portPlain = env("TOLV_TEST_SMTP_PORT_PLAIN").toInt();
    s.portPlainAuth = env("TOLV_TEST_SMTP_PORT_PLAIN_AUTH").toInt();
    s.portStartTls = env("TOLV_TEST_SMTP_PORT_STARTTLS").toInt();
    s.portTls = env("TOLV_TEST_SMTP_PORT_TLS").toInt();
    s.portTlsMechanisms = env("TOLV_TEST_SMTP_PORT_TLS_MECHANISMS").toInt();
    s.portTlsNoAuth = env("TOLV_TEST_SMTP_PORT_TLS_NOAUTH").toInt();
    s.user = env("TOLV_TEST_SMTP_USER");
    s.password = env("TOLV_TEST_SMTP_PASSWORD");
    s.ca = env("TOLV_TEST_SMTP_CA");
    s.otherCa = env("TOLV_TEST_SMTP_OTHER_CA");
    s.maildir = env("TOLV_TEST_SMTP_MAILDIR");
    return s;
}

// Id128 writes the UUID as 32 hex digits without braces or dashes, so the result has the form
// prefix-<32 digits>@domain.
QString enderecoUnico(const QString& prefixo, const QString& dominio) {
    return prefixo + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::Id128) +
           QLatin1Char('@') + dominio;
}

QList<QJsonObject> mensagensRecebidas(const QString& destinatario) {
    const QDir pasta(SmtpServer::fromEnv().maildir);
    QStringList envelopes = pasta.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    // Names start with the arrival time in nanoseconds: order them as numbers.
    std::sort(envelopes.begin(), envelopes.end(), [](const QString& a, const QString& b) {
        const QString na = a.section(QLatin1Char('-'), 0, 0);
        const QString nb = b.section(QLatin1Char('-'), 0, 0);
        // A number with fewer digits is smaller: "999-b" comes before "1000-a", which plain text
        // order would reverse. With equal lengths text order is numeric order, and the rest of the
        // name settles ties.
        return na.size() != nb.size() ? na.size() < nb.size() : a < b;
    });
    QList<QJsonObject> mensagens;
    for (const QString& nome : envelopes) {
        QFile arquivo(pasta.filePath(nome));
        if (!arquivo.open(QIODevice::ReadOnly)) {
            continue;
        }
        // Malformed JSON or a missing rcpt_tos gives an empty array here, so such an envelope
        // matches nobody and is skipped without an error.
        const QJsonArray rcpt = QJsonDocument::fromJson(arquivo.readAll())
                                    .object()
                                    .value(QStringLiteral("rcpt_tos"))
                                    .toArray();
        bool nosso = false;
        for (const auto& r : rcpt) {
            nosso = nosso || r.toString().compare(destinatario, Qt::CaseInsensitive) == 0;
        }
        if (!nosso) {
            continue;
        }
        // Drops the five characters of ".json": "17-a.json" leads to "17-a.eml".
        const QString eml = pasta.filePath(nome.chopped(5) + QStringLiteral(".eml"));
        QProcess leitor;
        leitor.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(TOLV_TEST_SUPPORT_DIR "/ler_mensagem.py"), eml});
        // Also true when the helper could not start or ran past 60 seconds. Throwing keeps a
        // matching message from silently vanishing from the result.
        if (!leitor.waitForFinished(60000) || leitor.exitCode() != 0) {
            throw platform::Error(QStringLiteral("ler_mensagem.py failed on ") + eml + ": " +
                                  QString::fromUtf8(leitor.readAllStandardError()));
        }
        mensagens << QJsonDocument::fromJson(leitor.readAllStandardOutput()).object();
    }
    return mensagens;
}

} // namespace testsupport

#pragma once

#include "net/Curl.h" // net::inicializarCurl
#include "platform/Error.h"

#include <QString>
#include <QStringList>
#include <cstddef>

// A thin wrapper of libcurl's SMTP client: one message per call, failures as exceptions with a
// readable reason, and the stage (connection, login, sending) where the session broke off.
namespace net {

enum class SmtpSecurity {
    ImplicitTls,       // encrypted from the first byte (smtps)
    StartTlsRequired,  // STARTTLS or no session at all
    StartTlsIfOffered, // STARTTLS when the server offers it, clear text otherwise
};

struct SmtpSettings {
    QString host;
    int port = 25;
    SmtpSecurity security = SmtpSecurity::StartTlsIfOffered;
    bool authenticate = false; // log in with user and password
    QString user;
    QString password;
    QString caFile;        // extra trusted CAs (PEM) besides the system store; empty for none
    QStringList connectTo; // libcurl CONNECT_TO rules "host:port:host:port"
    int connectTimeoutSeconds = 30; // connection, greeting, EHLO, STARTTLS and login
    int responseTimeoutSeconds = 60;
};

enum class SmtpStage { Connect, Authenticate, Send };

class SmtpError : public platform::Error {
public:
    SmtpError(SmtpStage stage, int curlCode, const QString& mensagem)
        : platform::Error(mensagem), m_stage(stage), m_curlCode(curlCode) {}
    SmtpStage stage() const { return m_stage; }
    int curlCode() const { return m_curlCode; }

private:
    SmtpStage m_stage;
    int m_curlCode;
};

// The message bytes, handed over piece by piece while they are sent. read() fills up to `max`
// bytes and returns how many; 0 ends the message. A platform::Error aborts the sending.
class MessageSource {
public:
    virtual ~MessageSource() = default;
    virtual std::size_t read(char* destino, std::size_t max) = 0;
};

class SmtpClient {
public:
    explicit SmtpClient(SmtpSettings settings);

    // Connects, logs in when asked to, sends the message to every recipient and disconnects.
    // Raises SmtpError; a recipient the server refuses fails the whole message.
    void send(const QString& from, const QStringList& recipients, MessageSource& message);

private:
    SmtpSettings m_settings;
};

} // namespace net

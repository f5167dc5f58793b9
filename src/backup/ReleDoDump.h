#pragma once

#include "platform/Result.h"

#include <QString>
#include <atomic>
#include <memory>
#include <thread>

namespace dump {

// Stands between the dump tool and the database server so that the server session the tool uses
// is known: the tool connects to a socket of ours in the process's private runtime folder (no one
// else may enter it) and every byte goes on unchanged to the server, over its socket or over TCP;
// on the way the server's greeting gives the session's id. The tool itself offers no way to mark
// its connection, and a stalled tool killed on our side may leave that session waiting on the
// server, holding what it took, until it is ended with KILL.
class Rele {
public:
    // The server as the tool would reach it: its socket when `host` is empty.
    struct Servidor {
        QString socket;
        QString host;
        int porta = 0;
    };

    // Listens on a new socket with an unguessable name in `pasta` for one connection.
    static platform::Result<std::unique_ptr<Rele>> abrir(const QString& pasta,
                                                         const Servidor& servidor);
    ~Rele();
    Rele(const Rele&) = delete;
    Rele& operator=(const Rele&) = delete;

    // Closes both sides and the socket; the destructor does it too.
    void fechar();

    QString caminho() const { return m_caminho; }
    // The server's id of the session, 0 until its greeting passed.
    qint64 sessao() const { return m_sessao.load(); }

private:
    Rele() = default;
    void servir();

    Servidor m_servidor;
    QString m_caminho;
    int m_escuta = -1;
    int m_parar[2] = {-1, -1};
    std::atomic<int> m_cliente{-1};
    std::atomic<int> m_remoto{-1};
    std::atomic<qint64> m_sessao{0};
    std::thread m_thread;
};

// The session id in the start of what the server sends first (its greeting: a packet header,
// protocol 10, the version text ended by a zero byte, then the id as 4 bytes, lowest first);
// 0 while incomplete or when it is no greeting (an error packet).
qint64 sessaoDaSaudacao(const QByteArray& inicio);

} // namespace dump

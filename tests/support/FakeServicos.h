#pragma once

#include "platform/ServiceManager.h"

#include <QList>
#include <QMap>
#include <mutex>
#include <utility>

// A service manager that holds its services in memory, for tests that choose the state the
// companion service is in. Safe to use from the worker's thread.
class FakeServiceManager final : public platform::ServiceManager {
public:
    FakeServiceManager() { platform::setServiceManager(this); }
    ~FakeServiceManager() override { platform::setServiceManager(nullptr); }
    FakeServiceManager(const FakeServiceManager&) = delete;
    FakeServiceManager& operator=(const FakeServiceManager&) = delete;

    // A state number, or 0 for a service that is not registered. Ends a script (below).
    void definir(const QString& nome, int estado) {
        const std::lock_guard trava(m_mutex);
        m_roteiro.clear();
        if (estado == 0) {
            m_estados.remove(nome);
        } else {
            m_estados[nome] = estado;
        }
    }
    int estado(const QString& nome) const {
        const std::lock_guard trava(m_mutex);
        return m_estados.value(nome, 0);
    }
    // A manager that accepts starts and stops but never carries them out.
    void ignorarPedidos(bool ignorar) {
        const std::lock_guard trava(m_mutex);
        m_ignorar = ignorar;
    }
    // A manager that refuses starts and stops with this reason (empty: accepts them).
    void recusarPedidos(const QString& motivo) {
        const std::lock_guard trava(m_mutex);
        m_recusa = motivo;
    }
    // What the next accepted start or stop does instead of reaching its state at once: the
    // queries after it report these statuses one by one, and the last one stays.
    void roteiroDoPedido(const QList<platform::ServiceStatus>& roteiro) {
        const std::lock_guard trava(m_mutex);
        m_proximoRoteiro = roteiro;
    }

    platform::Result<bool> exists(const QString& name) override {
        const std::lock_guard trava(m_mutex);
        return m_estados.contains(name);
    }
    platform::Result<platform::ServiceStatus> query(const QString& name) override {
        const std::lock_guard trava(m_mutex);
        if (!m_estados.contains(name)) {
            return platform::failure(QStringLiteral("nao instalado"));
        }
        if (!m_roteiro.isEmpty()) {
            const platform::ServiceStatus status =
                m_roteiro.size() > 1 ? m_roteiro.takeFirst() : m_roteiro.first();
            m_estados[name] = status.state;
            return status;
        }
        // A wait hint as a real manager gives; 0 would make the waits spin without pausing.
        return platform::ServiceStatus{m_estados.value(name), 0, 100};
    }
    // How many starts and stops were asked for, accepted or not.
    int pedidos() const {
        const std::lock_guard trava(m_mutex);
        return m_pedidos;
    }
    platform::Status start(const QString& name) override { return pedir(name, 4); }
    platform::Status stop(const QString& name) override { return pedir(name, 1); }
    platform::Status install(const QString& name, const QString&, const QStringList&,
                             const platform::ServiceEnvironment& = {}) override {
        definir(name, 1);
        return platform::done();
    }
    platform::Status uninstall(const QString& name) override {
        definir(name, 0);
        return platform::done();
    }
    platform::Result<platform::ServiceEnvironment> installedEnvironment(const QString&) override {
        return platform::ServiceEnvironment{};
    }
    platform::Status rewrite(const QString&, const QString&, const QStringList&) override {
        return platform::done();
    }

private:
    platform::Status pedir(const QString& name, int alvo) {
        const std::lock_guard trava(m_mutex);
        ++m_pedidos;
        if (!m_estados.contains(name)) {
            return platform::failure(QStringLiteral("nao instalado"));
        }
        if (!m_recusa.isEmpty()) {
            return platform::failure(m_recusa);
        }
        if (!m_proximoRoteiro.isEmpty()) {
            m_roteiro = std::exchange(m_proximoRoteiro, {});
            m_estados[name] = m_roteiro.first().state;
        } else if (!m_ignorar) {
            m_estados[name] = alvo;
        }
        return platform::done();
    }

    mutable std::mutex m_mutex;
    QMap<QString, int> m_estados;
    bool m_ignorar = false;
    int m_pedidos = 0;
    QString m_recusa;
    QList<platform::ServiceStatus> m_proximoRoteiro;
    QList<platform::ServiceStatus> m_roteiro;
};

#pragma once

#include "app/Launcher.h"
#include "platform/ServiceManager.h"

#include <QMap>
#include <functional>
#include <mutex>

// A service manager that holds its services in memory: the window's tests choose the state the
// companion service is in. The worker of the start and stop calls runs on its own thread.
class FakeServiceManager final : public platform::ServiceManager {
public:
    FakeServiceManager() { platform::setServiceManager(this); }
    ~FakeServiceManager() override { platform::setServiceManager(nullptr); }
    FakeServiceManager(const FakeServiceManager&) = delete;
    FakeServiceManager& operator=(const FakeServiceManager&) = delete;

    // A state number, or 0 for a service that is not registered.
    void definir(const QString& nome, int estado) {
        const std::lock_guard trava(m_mutex);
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

    bool exists(const QString& name) override {
        const std::lock_guard trava(m_mutex);
        return m_estados.contains(name);
    }
    platform::Result<platform::ServiceStatus> query(const QString& name) override {
        const std::lock_guard trava(m_mutex);
        if (!m_estados.contains(name)) {
            return platform::failure(QStringLiteral("nao instalado"));
        }
        // A wait hint as a real manager gives; 0 would make the waits spin without pausing.
        return platform::ServiceStatus{m_estados.value(name), 0, 100};
    }
    platform::Status start(const QString& name) override { return pedir(name, 4); }
    platform::Status stop(const QString& name) override { return pedir(name, 1); }
    void install(const QString& name, const QString&, const QStringList&) override {
        definir(name, 1);
    }
    void uninstall(const QString& name) override { definir(name, 0); }

private:
    platform::Status pedir(const QString& name, int alvo) {
        const std::lock_guard trava(m_mutex);
        if (!m_estados.contains(name)) {
            return platform::failure(QStringLiteral("nao instalado"));
        }
        if (!m_recusa.isEmpty()) {
            return platform::failure(m_recusa);
        }
        if (!m_ignorar) {
            m_estados[name] = alvo;
        }
        return platform::done();
    }

    mutable std::mutex m_mutex;
    QMap<QString, int> m_estados;
    bool m_ignorar = false;
    QString m_recusa;
};

// Records what the window hands to the desktop instead of starting anything.
class RecordingLauncher final : public app::Launcher {
public:
    struct Programa {
        QString programa;
        QStringList argumentos;
    };
    bool openFile(const QString& path) override {
        arquivosAbertos.append(path);
        return true;
    }
    bool startDetached(const QString& program, const QStringList& arguments) override {
        programas.append({program, arguments});
        if (aoIniciar) {
            aoIniciar(arguments);
        }
        return true;
    }

    QStringList arquivosAbertos;
    QList<Programa> programas;
    // Plays the part of the started program, e.g. the companion registering the service.
    std::function<void(const QStringList&)> aoIniciar;
};

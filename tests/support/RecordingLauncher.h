#pragma once

#include "app/Launcher.h"

#include <QList>
#include <QStringList>
#include <functional>

// Records what the window hands to the desktop instead of starting anything.
class RecordingLauncher final : public app::Launcher {
public:
    struct Programa {
        QString programa;
        QStringList argumentos;
    };
    platform::Status openFile(const QString& path) override {
        arquivosAbertos.append(path);
        return recusa.isEmpty() ? platform::done() : platform::failure(recusa);
    }
    platform::Status startDetached(const QString& program, const QStringList& arguments) override {
        programas.append({program, arguments});
        if (!recusa.isEmpty()) {
            return platform::failure(recusa);
        }
        if (aoIniciar) {
            aoIniciar(arguments);
        }
        return platform::done();
    }

    QStringList arquivosAbertos;
    QList<Programa> programas;
    // Plays the part of the started program, e.g. the companion registering the service.
    std::function<void(const QStringList&)> aoIniciar;
    // When set, nothing is started and this is the reason, as for an untrusted program.
    QString recusa;
};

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
        return platform::done();
    }
    platform::Status startDetached(const QString& program, const QStringList& arguments) override {
        programas.append({program, arguments});
        if (aoIniciar) {
            aoIniciar(arguments);
        }
        return platform::done();
    }

    QStringList arquivosAbertos;
    QList<Programa> programas;
    // Plays the part of the started program, e.g. the companion registering the service.
    std::function<void(const QStringList&)> aoIniciar;
};

#pragma once

#include <QByteArray>
#include <QFile>

// A field of /proc/self/status in kB ("VmRSS:" now, "VmHWM:" the peak), -1 when unreadable: the
// benchmarks take the size before the measured work and the peak after it, so that what the
// work itself holds is their difference.
inline long campoDeStatus(const char* nome) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& linha : status.readAll().split('\n')) {
        if (linha.startsWith(nome)) {
            return linha.mid(static_cast<qsizetype>(qstrlen(nome)))
                .trimmed()
                .split(' ')
                .first()
                .toLong();
        }
    }
    return -1;
}

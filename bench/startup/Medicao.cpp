/*
 * Finds the moment a window is idle after its first paint. An event filter on the window records
 * the paint, and a handler on the event dispatcher tests that record whenever the loop is about to
 * block, then prints the figures and ends the loop.
 */
#include "Medicao.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QWindow>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>

namespace {

class PrimeiraPintura : public QObject {
public:
    bool pintou = false;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override {
        if (evento->type() == QEvent::Paint) {
            pintou = true;
        }
        // The filter only watches: the base class returns false, so the paint still reaches the
        // window.
        return QObject::eventFilter(objeto, evento);
    }
};

} // namespace

int medirAteOcioso(QWidget& janela) {
    PrimeiraPintura pintura;
    janela.installEventFilter(&pintura);
    bool medido = false;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     &janela, [&] {
                         const QWindow* w = janela.windowHandle();
                         // The loop may block several times before the window is ready, and medido
                         // keeps a later block from printing a second line.
                         if (medido || !pintura.pintou || w == nullptr || !w->isExposed()) {
                             return;
                         }
                         medido = true;
                         timespec agora{};
                         clock_gettime(CLOCK_MONOTONIC, &agora);
                         rusage uso{};
                         getrusage(RUSAGE_SELF, &uso);
                         std::printf("idle_ns %lld peak_kb %ld\n",
                                     static_cast<long long>(agora.tv_sec) * 1000000000LL +
                                         agora.tv_nsec,
                                     uso.ru_maxrss);
                         std::fflush(stdout);
                         QCoreApplication::exit(0);
                     });
    // Shown only after the filter and the handler are in place, so the first paint cannot be
    // missed.
    janela.show();
    return QApplication::exec();
}

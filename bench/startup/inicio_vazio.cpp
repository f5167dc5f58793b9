// The baseline: a minimal Qt Widgets program that opens an empty window of the monitor's size
// and kind, measured the same way.
#include "Medicao.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication aplicacao(argc, argv);
    QWidget janela(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    janela.setWindowTitle(QStringLiteral("Monitor do Tolvarena"));
    janela.setFixedSize(662, 336);
    return medirAteOcioso(janela);
}

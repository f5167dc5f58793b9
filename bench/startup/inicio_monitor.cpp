// The monitor's start, exactly as main() does it, measured until the window is shown and idle.
#include "Medicao.h"
#include "app/Programa.h"
#include "net/SmtpClient.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    net::inicializarCurl();
    QApplication aplicacao(argc, argv);
    app::Programa programa;
    return medirAteOcioso(programa.janela());
}

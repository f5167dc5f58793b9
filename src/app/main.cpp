#include "app/Programa.h"
#include "mail/SmtpClient.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // libcurl is set up once, before any thread or transfer exists.
    net::inicializarCurl();
    QApplication aplicacao(argc, argv);
    app::Programa programa;
    programa.janela().show();
    return QApplication::exec();
}

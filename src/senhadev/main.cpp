// TolvSenhaDev: sets the developers' password of the installation from a shell, without a window.
#include "instalacao/SenhaDesenvolvedor.h"
#include "platform/ArquivoSeguro.h"
#include "platform/Entrada.h"
#include "platform/Paths.h"

#include <QString>
#include <cstdio>
#include <cstring>

namespace {

const char kUso[] =
    "Uso: TolvSenhaDev [--version]\n"
    "Lê a senha dos desenvolvedores da entrada padrão (num terminal, duas vezes e sem mostrá-la)\n"
    "e grava o seu resumo PBKDF2 em <raiz>/TolvMonitor.ini, seção [DESENVOLVEDOR], chave\n"
    "SENHAHASH. A raiz é $TOLVARENA_ROOT, ou /opt/tolvarena. Maiúsculas e minúsculas não se\n"
    "distinguem; brancos fazem parte da senha.\n";

} // namespace

int main(int argc, char* argv[]) {
    platform::restringirUmask();
    // Run by root through sudo: nothing beyond the documented options is taken, and Qt's plugin
    // folders stay the installed ones.
    if (!platform::entradaAceita("TolvSenhaDev", argc, argv, {"--version", "--help", "-h"}, kUso)) {
        return 2;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUso, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("TolvSenhaDev %s\n", TOLV_VERSAO);
        return 0;
    }
    if (argc != 1) {
        std::fputs(kUso, stderr);
        return 2;
    }
    return senhadev::comandoDefinir(platform::installSettingsPath());
}

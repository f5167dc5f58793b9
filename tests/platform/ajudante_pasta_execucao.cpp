// Makes its runtime folder, says where, and ends through main's return, as the programs do.
#include "platform/Paths.h"

#include <cstdio>

int main() {
    const auto pasta = platform::pastaExecucao();
    if (!pasta) {
        std::fprintf(stderr, "%s\n", qPrintable(pasta.error()));
        return 1;
    }
    std::printf("%s\n", qPrintable(*pasta));
    return 0;
}

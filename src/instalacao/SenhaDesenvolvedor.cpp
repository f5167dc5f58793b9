/*
 * Derives the salted hash that stands in for the developers' password, checks a typed password
 * against it and sets it from the command line. Storing runs from comandoDefinir through definir
 * to gerarResumo, while conferir parses the stored text and repeats the derivation with the salt
 * and iteration count found there. Only definir lower-cases, so a caller of conferir must
 * lower-case the password first for it to match.
 */
#include "instalacao/SenhaDesenvolvedor.h"

#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/Terminal.h"

#include <QByteArray>
#include <QStringList>
#include <cstdio>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <optional>

namespace senhadev {

namespace {

const QString kEsquema = QStringLiteral("pbkdf2-sha256");
// A stored form parses only with 32 hex digits of salt and 64 of hash, so changing either size
// makes conferir refuse the forms already written.
constexpr int kBytesSal = 16;
constexpr int kBytesResumo = 32;

std::optional<QByteArray> derivar(const QByteArray& senha, const QByteArray& sal, int iteracoes) {
    QByteArray resumo(kBytesResumo, '\0');
    const int ok = PKCS5_PBKDF2_HMAC(senha.constData(), static_cast<int>(senha.size()),
                                     reinterpret_cast<const unsigned char*>(sal.constData()),
                                     static_cast<int>(sal.size()), iteracoes, EVP_sha256(),
                                     kBytesResumo, reinterpret_cast<unsigned char*>(resumo.data()));
    if (ok != 1) {
        return std::nullopt;
    }
    return resumo;
}

// Hexadecimal of exactly `bytes` bytes; anything else gives nothing.
std::optional<QByteArray> hexadecimal(const QString& texto, int bytes) {
    if (texto.size() != bytes * 2) {
        return std::nullopt;
    }
    // QByteArray::fromHex skips characters that are not hex digits instead of failing, so they are
    // refused here first.
    for (const QChar c : texto) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
              (c >= QLatin1Char('A') && c <= QLatin1Char('F')))) {
            return std::nullopt;
        }
    }
    return QByteArray::fromHex(texto.toLatin1());
}

// Nine digits at most keep the value within an int, so toInt cannot overflow: 600000 passes, 99999
// is below the minimum and +600000 fails on its sign.
std::optional<int> iteracoesDe(const QString& texto) {
    if (texto.isEmpty() || texto.size() > 9) {
        return std::nullopt;
    }
    for (const QChar c : texto) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return std::nullopt;
        }
    }
    const int n = texto.toInt();
    if (n < kIteracoesMinimas || n > kIteracoesMaximas) {
        return std::nullopt;
    }
    return n;
}

void escrever(std::FILE* saida, const QString& texto) {
    std::fputs(texto.toUtf8().constData(), saida);
    // The prompts end without a newline, so they are flushed to show before the program waits for
    // input.
    std::fflush(saida);
}

} // namespace

// Keep iteracoes within the bounds that iteracoesDe checks, or conferir refuses the result.
QString gerarResumo(const QString& senha, int iteracoes) {
    QByteArray sal(kBytesSal, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(sal.data()), kBytesSal) != 1) {
        throw platform::Error(QStringLiteral("Não foi possível sortear o sal da senha."));
    }
    const auto resumo = derivar(senha.toUtf8(), sal, iteracoes);
    if (!resumo) {
        throw platform::Error(QStringLiteral("Não foi possível calcular o resumo da senha."));
    }
    // With 600000 iterations the text has 118 characters: 13 + 6 + 32 + 64 and three separators.
    return QStringList{kEsquema, QString::number(iteracoes), QString::fromLatin1(sal.toHex()),
                       QString::fromLatin1(resumo->toHex())}
        .join(QLatin1Char('$'));
}

bool conferir(const QString& senha, const QString& resumo) {
    const QStringList partes = resumo.trimmed().split(QLatin1Char('$'));
    if (partes.size() != 4 || partes.at(0) != kEsquema) {
        return false;
    }
    const auto iteracoes = iteracoesDe(partes.at(1));
    const auto sal = hexadecimal(partes.at(2), kBytesSal);
    const auto esperado = hexadecimal(partes.at(3), kBytesResumo);
    if (!iteracoes || !sal || !esperado) {
        return false;
    }
    const auto calculado = derivar(senha.toUtf8(), *sal, *iteracoes);
    // Both arrays hold exactly kBytesResumo bytes, as derivar sizes one and hexadecimal checked
    // the other, so the comparison stays in bounds.
    return calculado &&
           CRYPTO_memcmp(calculado->constData(), esperado->constData(), kBytesResumo) == 0;
}

void definir(const QString& caminhoInstalacao, const QString& senha) {
    // gerarResumo runs before writeValue is entered, so a failed hash leaves the file as it was.
    platform::ini::writeValue(caminhoInstalacao, QStringLiteral("DESENVOLVEDOR"),
                              QStringLiteral("SENHAHASH"), gerarResumo(senha.toLower()));
}

int comandoDefinir(const QString& caminhoInstalacao) {
    const bool terminal = platform::entradaEhTerminal();
    if (terminal) {
        escrever(stderr, QStringLiteral("Senha dos desenvolvedores: "));
    }
    const std::optional<QString> senha = platform::lerLinhaDaEntrada(true);
    if (!senha || senha->isEmpty()) {
        escrever(stderr, QStringLiteral("Nenhuma senha foi digitada; nada foi gravado.\n"));
        return 1;
    }
    if (terminal) {
        escrever(stderr, QStringLiteral("Repita a senha: "));
        // Compared as typed, before any lower-casing: Abc and abc do not match. An empty optional
        // differs from the first password and so counts as a mismatch too.
        if (platform::lerLinhaDaEntrada(true) != senha) {
            escrever(stderr, QStringLiteral("As senhas não conferem; nada foi gravado.\n"));
            return 1;
        }
    }
    try {
        definir(caminhoInstalacao, *senha);
    } catch (const platform::Error& e) {
        escrever(stderr, e.mensagem() + QLatin1Char('\n'));
        return 1;
    }
    escrever(stdout, QStringLiteral("Senha dos desenvolvedores gravada em %1 "
                                    "([DESENVOLVEDOR] SENHAHASH).\n")
                         .arg(caminhoInstalacao));
    return 0;
}

} // namespace senhadev

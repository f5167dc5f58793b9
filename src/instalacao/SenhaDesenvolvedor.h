#pragma once

#include <QString>

// The developers' password of the installation. The settings file never holds the password:
// it holds a salted PBKDF2-HMAC-SHA256 hash of its lower-case form, written as
//   pbkdf2-sha256$<iterations>$<salt, hex>$<hash, hex>
// in [DESENVOLVEDOR] SENHAHASH of <root>/TolvMonitor.ini. Without that value nobody gets in.
namespace senhadev {

constexpr int kIteracoes = 600000;
// Stored forms outside these bounds are refused: too few make guessing cheap, too many would let
// an edited file hold the program up.
constexpr int kIteracoesMinimas = 100000;
constexpr int kIteracoesMaximas = 10000000;

// The stored form of `senha` exactly as given, with a fresh random salt. Raises platform::Error
// when the hash cannot be computed.
QString gerarResumo(const QString& senha, int iteracoes = kIteracoes);

// Whether `senha` (exactly as given) is the password of the stored form. An empty or malformed
// form matches nothing. The comparison takes the same time wherever the hashes differ.
bool conferir(const QString& senha, const QString& resumo);

// Writes the stored form of the lower-cased `senha` into the installation settings file, keeping
// every other line. Raises platform::Error when the file cannot be written.
void definir(const QString& caminhoInstalacao, const QString& senha);

// The command-line way to set the password: reads it from standard input (twice and without
// echo when that is a terminal; the first line otherwise) and writes it with `definir`.
// Returns the process exit code: 0 when written, 1 when nothing was written.
int comandoDefinir(const QString& caminhoInstalacao);

} // namespace senhadev

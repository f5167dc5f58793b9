#pragma once

#include "platform/Result.h"
#include "restauracao/Restauracao.h"

#include <QString>
#include <functional>

class TdmMonitor;

// The proof, by the companion service, that the newest local archive of each client restores to
// exactly the data it holds: restored into a scratch database as the restore tool restores it,
// dumped again with the backup's own options, and the two dumps compared line by line (what
// names the host, the date or the database, and the events' enabled state, aside). A backup
// nobody has restored is a hope; this makes it a fact, every week.
namespace restauracao {

// The scratch database: its name begins otherwise than every ERP database ("tolvarena..."), so
// the backup never takes it for one, and a leftover is never backed up under a client's handle.
inline const QString kBancoDeProva = QStringLiteral("tolvmonitor_prova_restauracao");

// TolvarenaMon.ini [SERVICO]: when the last proof ran (yyyy-MM-dd HH:mm:ss).
inline constexpr const char* kChaveUltimaProva = "ULTTESTERESTAURACAO";

// Drops the scratch database, as a killed proof may leave it; the reason when the server could
// not be asked.
platform::Status descartarBancoDeProva(const Servidor& servidor);

// The proof of one archive: Realizado's text (the dump proved and the time it took) or the
// reason it failed (a damaged archive, a restore that fails, a different content). The scratch
// database is dropped however it ends.
platform::Result<QString> provarArquivo(const Servidor& servidor, const QString& arquivo);

// After a scheduled batch, under the batch lock: when the last proof is older than
// [BACKUP] TESTE_RESTAURACAO_DIAS days (0: never), each client's newest archive of the local
// backup folder is proved, with its "Teste de Restauracao" lines (Inicio, then Realizado, Erro
// or Ignorado) and, for a failure or a proof that could not be made, an alert. Not enough free
// space in the server's data folder (twice the dump) for a server on this machine skips the
// proof with its line and alert. Log lines that cannot be written are raised at the end.
void testarRestauracaoSeDevido(TdmMonitor& monitor);

// Tests only: the free bytes of a folder, in place of the file system's (a full disk cannot be
// made on purpose). An empty function puts the real one back.
void definirEspacoLivre(std::function<qint64(const QString& pasta)> funcao);

} // namespace restauracao

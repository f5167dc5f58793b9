/*
 * Proves that the backups can be restored, by restoring one and comparing it with itself.
 * testarRestauracaoSeDevido decides whether a proof is due, takes the last written archive of each
 * client, checks the free space and calls provarArquivo, which restores the archive into a scratch
 * database, dumps that again and feeds the output to Comparacao. The comparison runs line by line
 * while the dump is being made and stops it at the first difference. The scratch database is
 * dropped before and after each proof. Results go to the monitor's log and failures also to
 * alerts.
 */
#include "restauracao/ProvaRestauracao.h"

#include "backup/DumpBanco.h"
#include "compactacao/ArquivoZip.h"
#include "compactacao/LeituraZip.h"
#include "db/Conexao.h"
#include "mail/Alertas.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "restauracao/ArquivosDeBackup.h"
#include "restauracao/ReescritaDoDump.h"
#include "settings/uMonitor.h"
#include "util/uUtils.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <cstring>
#include <optional>
#include <sys/statvfs.h>

namespace restauracao {

namespace {

const QString kAcao = QStringLiteral("Teste de Restauracao");
const QString kFormatoRegistro = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// The most asked for in one read of the archived dump.
constexpr qsizetype kPedaco = 1024 * 1024;

// Takes the place of the statvfs reading while it is set; empty until definirEspacoLivre gives it
// a function.
std::function<qint64(const QString&)> g_espacoLivre;

// Returns -1 when the folder cannot be read, which faltaDeEspaco takes as unknown and not as full.
qint64 espacoLivre(const QString& pasta) {
    if (g_espacoLivre) {
        return g_espacoLivre(pasta);
    }
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(pasta).constData(), &info) != 0) {
        return -1;
    }
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize: 1000000 blocks of
    // 4096 bytes give 4096000000. Both are widened first so that the product does not overflow a
    // 32-bit type.
    return static_cast<qint64>(info.f_bavail) * static_cast<qint64>(info.f_frsize);
}

// Decimal megabytes: 1500000 bytes read "1.5 MB".
QString megabytes(qint64 bytes) {
    return QString::number(static_cast<double>(bytes) / 1e6, 'f', 1) + QStringLiteral(" MB");
}

// A line cut short for a message.
QString trecho(const QByteArray& linha) {
    // The cut is made in bytes and may fall inside a UTF-8 character, which then shows as a
    // replacement mark. This is for messages; the comparison works on the full bytes.
    const QByteArray curto = linha.left(160);
    return QString::fromUtf8(curto) +
           (linha.size() > curto.size() ? QStringLiteral("...") : QString());
}

// The server is on this computer: its data folder is the one whose free space counts.
bool servidorNestaMaquina(const QString& host) {
    // Another way of naming this computer, such as its network address, counts as another machine:
    // the space is then noted as not checked and the proof goes on.
    const QString h = host.trimmed().toLower();
    return h == QLatin1String("localhost") || h.startsWith(QLatin1String("127.")) ||
           h == QLatin1String("::1") || h == platform::hostName().toLower();
}

// The archived dump against the copy's dump, both normalised line by line: the copy's comes in
// as the tool writes it, the archived one is read from the archive as far as needed. Neither is
// held whole.
class Comparacao {
public:
    // Keeps a reference to `original`, which must outlive this object and be read by nobody else
    // meanwhile. The block can stay uninitialised because only the bytes that `ler` reports are
    // used from it.
    explicit Comparacao(compactacao::LeituraDeEntrada& original)
        : m_original(original), m_pedaco(kPedaco, Qt::Uninitialized) {}

    // The first difference, once found: the dump of the copy stops there.
    const QString& diferenca() const { return m_diferenca; }

    // Called with each block the dump tool writes, cut at any byte. The failed status stops the
    // dump, and the first reason is kept in m_diferenca so that provarArquivo can tell a
    // difference from a dump that failed by itself.
    platform::Status escrever(const char* dados, qsizetype tamanho) {
        platform::Status s = comparar(dados, tamanho);
        if (!s && m_diferenca.isEmpty()) {
            m_diferenca = s.error();
        }
        return s;
    }

    // To be called once, after the last block of a dump that ended well; on a dump cut short it
    // would report missing content that is only unwritten.
    platform::Status concluir() {
        platform::Status s = terminar();
        if (!s && m_diferenca.isEmpty()) {
            m_diferenca = s.error();
        }
        return s;
    }

private:
    // A line can be spread over several blocks. After "A;\nIN" the line "A;" is compared and "IN"
    // waits in m_linhaDaCopia; the next block "S;\n" completes it to "INS;".
    platform::Status comparar(const char* dados, qsizetype tamanho) {
        const char* p = dados;
        const char* const fim = dados + tamanho;
        while (p < fim) {
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', fim - p));
            if (nl == nullptr) {
                m_linhaDaCopia.append(p, fim - p);
                break;
            }
            m_linhaDaCopia.append(p, nl - p);
            p = nl + 1;
            if (platform::Status s = compararLinha(m_linhaDaCopia); !s) {
                return s;
            }
            m_linhaDaCopia.clear();
        }
        return platform::done();
    }

    // The last line of the copy may have no line break and is compared here. After that the
    // archived dump must have no line left that counts, or the copy lacks content.
    platform::Status terminar() {
        if (!m_linhaDaCopia.isEmpty()) {
            if (platform::Status s = compararLinha(m_linhaDaCopia); !s) {
                return s;
            }
        }
        const std::optional<QByteArray> sobra = proximaDoOriginal();
        if (sobra) {
            return platform::failure(
                QStringLiteral(
                    "o dump da cópia termina antes do dump do arquivo, que segue com: %1")
                    .arg(trecho(*sobra)));
        }
        return platform::done();
    }

    // Each line of the copy that counts is matched with the next one of the archive that counts.
    // Lines that the normalisation drops take nothing from the other side, so they may differ in
    // number between the two dumps.
    platform::Status compararLinha(const QByteArray& linha) {
        // Counted before the normalisation, so the number in a message is that of the line in the
        // copy's dump as written.
        ++m_numero;
        const std::optional<QByteArray> copia = m_normalizacaoDaCopia.linha(linha);
        if (!copia) {
            return platform::done();
        }
        const std::optional<QByteArray> original = proximaDoOriginal();
        if (!original) {
            return platform::failure(
                QStringLiteral("o dump da cópia tem mais do que o dump do arquivo (linha %1: %2)")
                    .arg(m_numero)
                    .arg(trecho(*copia)));
        }
        if (*original != *copia) {
            // Finds the first byte that differs, or the end of the shorter line when one begins
            // with the other. With a difference at index 100 the message says byte 101 and both
            // excerpts start at 60, so that the 40 bytes before it are seen; near the start of the
            // line they begin at 0.
            qsizetype i = 0;
            while (i < original->size() && i < copia->size() && (*original)[i] == (*copia)[i]) {
                ++i;
            }
            const qsizetype inicio = std::max<qsizetype>(0, i - 40);
            return platform::failure(
                QStringLiteral("conteúdo diferente na linha %1 do dump da cópia (byte %2): o "
                               "arquivo tem \"%3\" e a cópia \"%4\"")
                    .arg(m_numero)
                    .arg(i + 1)
                    .arg(trecho(original->mid(inicio)), trecho(copia->mid(inicio))));
        }
        return platform::done();
    }

    // The archived dump's next line that counts, read as far as needed.
    std::optional<QByteArray> proximaDoOriginal() {
        // Takes one line per turn until one counts, and reads another block when the buffer holds
        // no complete line. An empty result means that the archived dump is at its end.
        for (;;) {
            const qsizetype nl = m_bufOriginal.indexOf('\n', m_posicao);
            if (nl < 0 && !m_fimDoOriginal) {
                // The bytes already used are removed only when more have to be read. The
                // unfinished line moves to the front and the next block joins it, so the buffer
                // holds little more than a block and one line.
                m_bufOriginal.remove(0, m_posicao);
                m_posicao = 0;
                const qint64 lidos = m_original.ler(m_pedaco.data(), m_pedaco.size());
                m_fimDoOriginal = lidos == 0;
                m_bufOriginal.append(m_pedaco.constData(), lidos);
                continue;
            }
            QByteArray linha;
            // At the end of the entry the remaining bytes are a last line without a line break;
            // with none remaining there is nothing more to compare.
            if (nl < 0) {
                if (m_posicao >= m_bufOriginal.size()) {
                    return std::nullopt;
                }
                linha = m_bufOriginal.mid(m_posicao);
                m_posicao = m_bufOriginal.size();
            } else {
                linha = m_bufOriginal.mid(m_posicao, nl - m_posicao);
                m_posicao = nl + 1;
            }
            std::optional<QByteArray> normalizada = m_normalizacaoDoOriginal.linha(linha);
            if (normalizada) {
                return normalizada;
            }
        }
    }

    compactacao::LeituraDeEntrada& m_original;
    // One for each side, because the two dumps advance at different moments and what one side has
    // seen must not affect the other.
    NormalizacaoDoDump m_normalizacaoDoOriginal;
    NormalizacaoDoDump m_normalizacaoDaCopia;
    QByteArray m_pedaco;
    QByteArray m_bufOriginal;
    // Where the unread part of m_bufOriginal begins. It must return to 0 whenever the front of the
    // buffer is removed.
    qsizetype m_posicao = 0;
    bool m_fimDoOriginal = false;
    // The line of the copy received so far, without its line break; cleared once it has been
    // compared.
    QByteArray m_linhaDaCopia;
    qint64 m_numero = 0;
    QString m_diferenca;
};

// An admin connection to the server, for the free space, the re-dump and the scratch database.
class Conexao : public db::ConexaoPropria {
public:
    explicit Conexao(const Servidor& servidor)
        : db::ConexaoPropria(QStringLiteral("prova"), servidor.host, {}, servidor.instalacao) {
        // Nothing of the proof goes to a replica.
        exec(QStringLiteral("SET SESSION sql_log_bin = 0"));
    }
};

// IF EXISTS makes it harmless to run when there is no scratch database, as before a first proof.
const QString kDescartarProva = QStringLiteral("DROP DATABASE IF EXISTS ") +
                                QString::fromUtf8(identificador(kBancoDeProva.toUtf8()));

// Why the proof cannot be made for lack of room, empty when there is room or it cannot be told
// (`nota` then says so for the line).
QString faltaDeEspaco(const Servidor& servidor, Conexao& conexao, qint64 tamanhoDoDump,
                      QString& nota) {
    // The data folder of another machine cannot be measured from here, so the missing check is
    // noted and does not stop the proof.
    if (!servidorNestaMaquina(servidor.host)) {
        nota = QStringLiteral("servidor %1 em outra maquina: espaco livre nao conferido")
                   .arg(servidor.host);
        return {};
    }
    QSqlQuery pasta = conexao.exec(QStringLiteral("SELECT @@datadir"));
    const QString dados = pasta.next() ? pasta.value(0).toString() : QString();
    // An empty @@datadir and a folder that cannot be measured both end as -1, and the proof goes
    // on with a note.
    const qint64 livre = dados.isEmpty() ? -1 : espacoLivre(dados);
    if (livre < 0) {
        nota = QStringLiteral("espaco livre de %1 nao pode ser lido").arg(dados);
        return {};
    }
    // The restored copy takes about what the dump does, and its re-dump streams.
    if (livre < 2 * tamanhoDoDump) {
        return QStringLiteral("espaco livre insuficiente na pasta de dados do servidor %1: %2 "
                              "livres, %3 necessarios (duas vezes o dump)")
            .arg(dados, megabytes(livre), megabytes(2 * tamanhoDoDump));
    }
    return {};
}

// The archives of each client in the local backup folder, the last written first within each:
// the newest archive is the one proved even when its directory cannot be read, so that a damaged
// newest backup fails its proof instead of an older one passing in its place.
QMap<int, QList<ArquivoDeBackup>> arquivosPorCliente(const QString& pasta) {
    QMap<int, QList<ArquivoDeBackup>> porCliente;
    static const QRegularExpression kHandle(QStringLiteral("^H(\\d+)"));
    QSet<int> handles;
    for (const QString& nome : QDir(pasta).entryList({QStringLiteral("H*.zip")}, QDir::Files)) {
        const QRegularExpressionMatch m = kHandle.match(nome);
        // toInt gives 0 for a number too large for an int, and such a name is left out.
        // arquivoDoHandle then checks the whole name, since the pattern here looks at its
        // beginning alone.
        const int h = m.hasMatch() ? m.captured(1).toInt() : 0;
        if (h > 0 && arquivoDoHandle(nome, h)) {
            handles.insert(h);
        }
    }
    for (const int h : handles) {
        QList<ArquivoDeBackup> arquivos = listarPasta(pasta, h, Lugar::Local);
        std::stable_sort(arquivos.begin(), arquivos.end(),
                         [](const ArquivoDeBackup& x, const ArquivoDeBackup& y) {
                             // Sorted by when the file was written and not with `ordenar`, which
                             // puts archives with an unreadable directory last.
                             const QDateTime dx = QFileInfo(x.caminho).lastModified();
                             const QDateTime dy = QFileInfo(y.caminho).lastModified();
                             return dx != dy ? dx > dy : x.nome > y.nome;
                         });
        // listarPasta may refuse the files whose names were found above, for example when they are
        // not regular files. A client without archives is left out, so callers can take the first
        // one without a check.
        if (!arquivos.isEmpty()) {
            porCliente.insert(h, arquivos);
        }
    }
    return porCliente;
}

} // namespace

// An empty function brings the statvfs reading back.
void definirEspacoLivre(std::function<qint64(const QString&)> funcao) {
    g_espacoLivre = std::move(funcao);
}

// Opens a connection of its own and turns an error into the returned status, so it does not need a
// proof to be running.
platform::Status descartarBancoDeProva(const Servidor& servidor) {
    try {
        Conexao conexao(servidor);
        conexao.exec(kDescartarProva);
        return platform::done();
    } catch (const std::exception& e) {
        return platform::failure(platform::mensagemDe(e));
    }
}

// Success gives the text for the log; a failure gives the first reason found. A server or archive
// error raised on the way is returned as a failure too.
platform::Result<QString> provarArquivo(const Servidor& servidor, const QString& arquivo) {
    QElapsedTimer tempo;
    tempo.start();
    try {
        // Done before connecting, so a damaged archive is reported without touching the server.
        compactacao::verificarZip(arquivo);
    } catch (const std::exception& e) {
        return platform::failure(platform::mensagemDe(e));
    }
    try {
        Conexao conexao(servidor);
        // A proof that was interrupted may have left its scratch database behind, and its tables
        // would mix with those restored now.
        conexao.exec(kDescartarProva);
        // However the proof ends, the scratch database goes.
        struct Descarte {
            // Declared after `conexao`, so it runs while the connection is still open. It uses a
            // plain query whose error is ignored, because an exception must not leave a
            // destructor.
            Conexao& conexao;
            ~Descarte() { QSqlQuery(conexao.get()).exec(kDescartarProva); }
        } descarte{conexao};

        Pedido pedido;
        pedido.arquivo = arquivo;
        pedido.banco = kBancoDeProva;
        // `restaurar` gets the server and not this connection, and sql_log_bin set here holds for
        // this session alone, so the request has to ask for the same.
        pedido.semLogBinario = true;
        // verificarZip has just read the archive, so it need not be checked a second time.
        pedido.verificado = true;
        const platform::Result<Resultado> restaurado = restaurar(servidor, pedido);
        if (!restaurado) {
            return platform::failure(restaurado.error());
        }
        // Opens the very entry that was restored: an archive may hold several dumps, and comparing
        // with another would show false differences.
        compactacao::LeituraDeEntrada original(arquivo, restaurado->entrada);
        Comparacao comparacao(original);
        const platform::Result<QString> copia =
            dump::executar(conexao.get(), servidor.instalacao, servidor.pastaDados, kBancoDeProva,
                           true, {}, [&comparacao](const char* dados, qsizetype n) {
                               return comparacao.escrever(dados, n);
                           });
        // Looked at before `copia`: a difference also makes the dump fail, and its own error would
        // hide the useful reason.
        if (!comparacao.diferenca().isEmpty()) {
            return platform::failure(comparacao.diferenca());
        }
        if (!copia) {
            return platform::failure(QStringLiteral("o dump da cópia restaurada falhou: ") +
                                     copia.error());
        }
        // The copy may end early without a differing line, so the proof is complete only when the
        // archived dump has ended as well.
        if (const platform::Status igual = comparacao.concluir(); !igual) {
            return platform::failure(igual.error());
        }
        // Whole seconds, the rest dropped: 61900 ms shows as 61. The time includes the check of
        // the zip.
        return QStringLiteral("%1 restaurado e conferido em %2 s")
            .arg(restaurado->entrada)
            .arg(tempo.elapsed() / 1000);
    } catch (const std::exception& e) {
        return platform::failure(platform::mensagemDe(e));
    }
}

void testarRestauracaoSeDevido(TdmMonitor& monitor) {
    const int dias = monitor.instalacao.backupTesteRestauracaoDias;
    // Zero or less turns the periodic proof off.
    if (dias <= 0) {
        return;
    }
    TdmUtils& utils = monitor.utils();
    const QString secao = QStringLiteral("SERVICO");
    const QString chave = QString::fromLatin1(kChaveUltimaProva);
    const QDateTime agora = platform::clock().now();
    // A missing or unreadable date gives an invalid value, and the proof is then due at once.
    const QDateTime ultima = QDateTime::fromString(
        utils.getFromConfig(secao, chave, platform::monitorSettingsPath()), kFormatoRegistro);
    // A last proof stored while the clock ran ahead must not hold the next one off for good.
    if (ultima.isValid() && ultima <= agora && ultima.addDays(dias) > agora) {
        return;
    }
    const QMap<int, QList<ArquivoDeBackup>> porCliente = arquivosPorCliente(monitor.gBackupDestino);
    // Nothing is stored here, so the proof stays due and is made at the first call that finds an
    // archive.
    if (porCliente.isEmpty()) {
        return;
    }
    // Errors in logging, alerting or storing the date are gathered here, so that one of them does
    // not keep the next client from being proved.
    platform::DeferredErrors falhas;
    const Servidor servidor{db::servidorErp(utils), monitor.instalacao, monitor.gCaminhoData};
    for (auto i = porCliente.cbegin(); i != porCliente.cend(); ++i) {
        const int h = i.key();
        const ArquivoDeBackup& arquivo = i.value().first();
        const QString descricao = QStringLiteral("Teste de Restauracao do Backup ") + arquivo.nome;
        const auto linha = [&](const QString& resultado, const QString& excecao) {
            monitor.registrarPasso(falhas, h, kAcao, descricao, resultado, excecao);
        };
        const auto alertar = [&](const Alerta& alerta) {
            falhas.run([&] { monitor.enviarAlerta(alerta); });
        };
        linha(QStringLiteral("Inicio"), {});
        QString nota;
        QString falta;
        try {
            qint64 tamanho = 0;
            // Without a known dump the size stays 0, which cannot be short of room, and
            // provarArquivo then says what is wrong.
            if (!arquivo.dump.isEmpty()) {
                tamanho = compactacao::LeituraDeEntrada(arquivo.caminho, arquivo.dump).tamanho();
            }
            Conexao conexao(servidor);
            falta = faltaDeEspaco(servidor, conexao, tamanho, nota);
        } catch (const std::exception& e) {
            // The proof itself says what is wrong with the archive or the server.
            nota.clear();
        }
        // Lack of room is no verdict on the backup: it is logged as ignored, with its own alert,
        // and the next client follows.
        if (!falta.isEmpty()) {
            linha(QStringLiteral("Ignorado"), falta);
            alertar(alertas::restauracaoNaoTestada(h, arquivo.nome, falta));
            continue;
        }
        const platform::Result<QString> prova = provarArquivo(servidor, arquivo.caminho);
        if (prova) {
            // The note tells that the free space could not be checked, so a success in the log
            // does not seem to include that check.
            linha(QStringLiteral("Realizado"),
                  nota.isEmpty() ? *prova : *prova + QStringLiteral("; ") + nota);
        } else {
            linha(QStringLiteral("Erro"), prova.error());
            alertar(alertas::restauracaoFalhou(h, arquivo.nome, prova.error()));
        }
    }
    // The time stored is that of the start, so a long proof does not shift the next one. It is
    // stored after failed and ignored proofs too, and these are tried again after the same number
    // of days.
    falhas.run([&] {
        utils.setToConfig(secao, chave, agora.toString(kFormatoRegistro),
                          platform::monitorSettingsPath());
    });
    // Last on purpose: the gathered errors reach the caller once the clients have been handled and
    // the date has been stored.
    falhas.rethrow();
}

} // namespace restauracao

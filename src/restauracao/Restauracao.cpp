/*
 * Streams one dump of a zip archive through a rewriter into the standard input of the database
 * client, so that it lands in a database created for it. The restore function drives it all: it
 * checks the archive and the name before it opens a connection, creates the target, then runs the
 * client, which pulls the rewritten text piece by piece from a buffering callable. An existing
 * database is exchanged only after the import and the disabling of events have succeeded; until
 * then a failure drops the new database. The names given to temporary databases carry their
 * owner's process, which the clean-up of leftovers reads back.
 */
#include "restauracao/Restauracao.h"

#include "backup/DumpBanco.h"
#include "compactacao/ArquivoZip.h"
#include "compactacao/LeituraZip.h"
#include "db/Conexao.h"
#include "db/Consulta.h"
#include "platform/Error.h"
#include "platform/Processo.h"
#include "platform/System.h"
#include "restauracao/ArquivosDeBackup.h"
#include "restauracao/ObjetosDoBanco.h"
#include "restauracao/ReescritaDoDump.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <unistd.h>

namespace restauracao {

namespace {

// The piece of the dump read from the archive at a time.
constexpr qsizetype kPedaco = 1024 * 1024;

// Database and event names cannot be bound as parameters in CREATE, DROP or ALTER, so they are
// pasted into the statement quoted: a`b becomes `a``b`.
QString nomeSql(const QString& nome) {
    return QString::fromUtf8(identificador(nome.toUtf8()));
}

// "<prefix><pid>_<start>_<random>": whose it is, so that a killed restore's database is known.
QString nomeProprio(const QString& prefixo) {
    // A pid alone may be reused by a later process, so the start time goes with it, and the random
    // part separates names made by one process. limparSobras reads this form back: with pid 4321,
    // start 987654 and random 52 the name ends in "4321_987654_52". A change here must be made in
    // its pattern too.
    const QString pid = QString::number(::getpid());
    return prefixo + pid + QLatin1Char('_') + platform::inicioDoProcesso(pid) + QLatin1Char('_') +
           QString::number(QRandomGenerator::system()->bounded(1000000));
}

// The admin connection of a restore: no database, the installation's access.
class Conexao : public db::ConexaoPropria {
public:
    Conexao(const Servidor& servidor, bool semLogBinario)
        : db::ConexaoPropria(QStringLiteral("restauracao"), servidor.host, {},
                             servidor.instalacao) {
        // The setting belongs to one session. This covers the CREATE, DROP and ALTER EVENT sent
        // over this connection; the client has a session of its own, which gets the setting from
        // the rewritten dump.
        if (semLogBinario) {
            exec(QStringLiteral("SET SESSION sql_log_bin = 0"));
        }
    }
};

// The dump of the archive, rewritten on the way, as the client's standard input.
class Alimentacao {
public:
    // Holds references only, so the reader, the rewriter and the request must outlive it; in
    // aplicar they do. The piece buffer starts uninitialised because only the bytes just read are
    // ever looked at.
    Alimentacao(compactacao::LeituraDeEntrada& leitura, ReescritaDoDump& reescrita,
                const Pedido& pedido)
        : m_leitura(leitura), m_reescrita(reescrita), m_pedido(pedido),
          m_pedaco(kPedaco, Qt::Uninitialized) {}

    // Copies at most `maximo` bytes to `destino` and returns how many. Fewer than asked for come
    // only at the end of the dump, and 0 once everything was handed over.
    platform::Result<qsizetype> operator()(char* destino, qsizetype maximo) {
        try {
            // Loops because a piece read need not yield as much text: the rewriter may hold back
            // an unfinished line. In return, one piece may serve many calls: 1 MiB of output
            // answers sixteen requests of 64 KiB without another read.
            while (m_pendente.size() - m_posicao < maximo && !m_fim) {
                if (m_pedido.interrompido && m_pedido.interrompido()) {
                    return platform::failure(QStringLiteral("restauração interrompida"));
                }
                // Drops what was already handed over before more is appended, so the buffer does
                // not grow with the dump. The loop condition means that fewer than `maximo` bytes
                // are left to move.
                if (m_posicao > 0) {
                    m_pendente.remove(0, m_posicao);
                    m_posicao = 0;
                }
                const qint64 lidos = m_leitura.ler(m_pedaco.data(), m_pedaco.size());
                // The bytes are appended as a copy, since the piece buffer is overwritten by the
                // next read.
                const Saida guardar = [this](const char* dados, qsizetype n) {
                    m_pendente.append(dados, n);
                    return platform::done();
                };
                // A read of 0 bytes is the end of the entry: the rewriter then gives what it still
                // held back, which may be the last statement. m_fim is set only after that, and
                // keeps concluir from being called twice.
                const platform::Status s =
                    lidos == 0 ? m_reescrita.concluir(guardar)
                               : m_reescrita.escrever(m_pedaco.constData(), lidos, guardar);
                if (!s) {
                    return platform::failure(s.error());
                }
                m_fim = lidos == 0;
                m_lidos += lidos;
                if (m_pedido.progresso) {
                    m_pedido.progresso(m_lidos, m_leitura.tamanho());
                }
            }
        } catch (const std::exception& e) {
            // The archive reader reports a damaged or unreadable entry by throwing; here it
            // becomes the same failure value as an interruption or a rewriting error.
            return platform::failure(platform::mensagemDe(e));
        }
        const qsizetype n = std::min(maximo, m_pendente.size() - m_posicao);
        std::memcpy(destino, m_pendente.constData() + m_posicao, static_cast<size_t>(n));
        m_posicao += n;
        return n;
    }

private:
    compactacao::LeituraDeEntrada& m_leitura;
    ReescritaDoDump& m_reescrita;
    const Pedido& m_pedido;
    QByteArray m_pedaco;
    // Rewritten text not yet dropped; the bytes before m_posicao were already handed to the
    // client.
    QByteArray m_pendente;
    qsizetype m_posicao = 0;
    // Counts bytes read from the archive, not bytes after rewriting, so that it ends equal to the
    // entry's length given as the total.
    qint64 m_lidos = 0;
    bool m_fim = false;
};

// Feeds the dump into `banco` through the server's client. The reason when it failed.
platform::Status aplicar(const Servidor& servidor, QSqlDatabase& conexao,
                         const dump::Ferramenta& cliente, const Pedido& pedido,
                         const QString& entrada, const QString& banco, QString& original) {
    compactacao::LeituraDeEntrada leitura(pedido.arquivo, entrada);
    ReescritaDoDump reescrita({banco, pedido.semLogBinario});
    Alimentacao alimentacao(leitura, reescrita, pedido);

    platform::Processo processo;
    processo.programa = cliente.caminho;
    processo.argumentos
        << QStringLiteral("--default-character-set=utf8mb4")
        // The archive may come from a shared folder: its lines are SQL for the server, never the
        // client's own commands (\! would run a shell as root, tee and source reach any file).
        << QStringLiteral("--binary-mode")
        // The comments inside routines and triggers are part of their code: kept as they are.
        << QStringLiteral("--comments")
        // A row longer than the client's 16 MB default (a large binary column) still goes; the
        // server's own limit applies.
        << QStringLiteral("--max-allowed-packet=1G") << QStringLiteral("--batch") << banco;
    // By reference, so that the buffer, the position and the end mark stay in one object instead
    // of being copied with the callable.
    processo.entrada = std::ref(alimentacao);
    const platform::Result<dump::FimDaFerramenta> fim = dump::executarFerramenta(
        conexao, servidor.instalacao, std::move(processo), dump::Sessao::Direta);
    // The rewriter learns the name while the dump passes through it, so it is known only after the
    // client has run.
    original = reescrita.bancoOriginal();
    if (!fim) {
        return platform::failure(fim.error());
    }
    if (fim->fim.parado) {
        return platform::failure(QStringLiteral("Cliente do banco de dados ") + fim->motivoParado);
    }
    // The client's last error line says more than its exit code; the code is shown only when that
    // line is empty.
    if (!fim->fim.terminouNormalmente || fim->fim.codigoSaida != 0) {
        const QString linha = fim->fim.ultimaLinhaDeErro;
        return platform::failure(
            linha.isEmpty() ? QStringLiteral("o cliente do banco de dados terminou com o código %1")
                                  .arg(fim->fim.codigoSaida)
                            : linha);
    }
    return platform::done();
}

// Every event of `banco` disabled, whatever the dump said.
void desativarEventos(QSqlDatabase& conexao, const QString& banco) {
    QSqlQuery eventos =
        db::executar(conexao,
                     QStringLiteral("SELECT EVENT_NAME FROM information_schema.EVENTS WHERE "
                                    "EVENT_SCHEMA = :b AND STATUS = 'ENABLED'"),
                     {{QStringLiteral(":b"), banco}});
    // The names are gathered first, so that no ALTER runs on this connection while the rows of the
    // SELECT are still being walked.
    QStringList nomes;
    while (eventos.next()) {
        nomes << eventos.value(0).toString();
    }
    for (const QString& nome : nomes) {
        QSqlQuery alterar(conexao);
        // Both names go into one arg call, which replaces the two markers in a single pass: an
        // event whose name holds "%2" is not filled in by mistake.
        if (!alterar.exec(
                QStringLiteral("ALTER EVENT %1.%2 DISABLE").arg(nomeSql(banco), nomeSql(nome)))) {
            // The throw reaches restaurar, which drops the new database: a copy with an event
            // still enabled never takes the place of an existing one.
            throw platform::Error(db::textoErro(alterar.lastError()));
        }
    }
}

} // namespace

platform::Status nomeDeBancoAceito(const QString& nome) {
    static const QRegularExpression kForma(QStringLiteral("^[A-Za-z0-9_$]{1,64}$"));
    // A name of digits alone is refused although the first pattern lets it by: "2024" fails,
    // "erp2024" passes.
    static const QRegularExpression kNumero(QStringLiteral("^[0-9]+$"));
    if (!kForma.match(nome).hasMatch() || kNumero.match(nome).hasMatch()) {
        return platform::failure(
            QStringLiteral("nome de banco \"%1\" não aceito: use letras sem acento, dígitos, "
                           "\"_\" e \"$\", até 64 caracteres")
                .arg(nome));
    }
    // The server's own databases, and the names this tool drops as its leftovers.
    static const QStringList kDoServidor{QStringLiteral("mysql"), QStringLiteral("sys"),
                                         QStringLiteral("information_schema"),
                                         QStringLiteral("performance_schema")};
    // Case is ignored, so "MySQL" is refused like "mysql". The tool's prefixes are reserved
    // because limparSobras would drop a database called "tolvrestaurar_tmp_x" at the next restore.
    if (kDoServidor.contains(nome, Qt::CaseInsensitive) ||
        nome.startsWith(kPrefixoTemporario, Qt::CaseInsensitive) ||
        nome.startsWith(kPrefixoAnterior, Qt::CaseInsensitive)) {
        return platform::failure(
            QStringLiteral("o banco \"%1\" é do próprio servidor ou desta ferramenta: não se "
                           "restaura nele")
                .arg(nome));
    }
    return platform::done();
}

platform::Result<bool> bancoExiste(QSqlDatabase& conexao, const QString& nome) {
    try {
        QSqlQuery consulta = db::executar(
            conexao,
            QStringLiteral(
                "SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = :b"),
            {{QStringLiteral(":b"), nome}});
        // An exception becomes a failure rather than "false", since restaurar takes "false" as
        // leave to create the database under its final name.
        return consulta.next() && consulta.value(0).toInt() > 0;
    } catch (const std::exception& e) {
        return platform::failure(platform::mensagemDe(e));
    }
}

QStringList limparSobras(QSqlDatabase& conexao) {
    QStringList anteriores;
    QSqlQuery lista(conexao);
    // Without the list nothing is dropped, and the empty result looks the same as having no
    // leftovers.
    if (!lista.exec(QStringLiteral("SHOW DATABASES"))) {
        return anteriores;
    }
    QStringList nomes;
    while (lista.next()) {
        nomes << lista.value(0).toString();
    }
    // The owner's part of a temporary name, after the prefix: pid, start time, random number, as
    // nomeProprio writes them.
    static const QRegularExpression kDono(QStringLiteral("^(\\d+)_(\\d+)_\\d+$"));
    for (const QString& nome : nomes) {
        if (nome.startsWith(kPrefixoAnterior)) {
            anteriores << nome;
            continue;
        }
        if (!nome.startsWith(kPrefixoTemporario)) {
            continue;
        }
        const QRegularExpressionMatch dono = kDono.match(nome.mid(kPrefixoTemporario.size()));
        // The process that has this pid now must also have the recorded start. For
        // "4321_987654_52", a process 4321 that started at 990000 is another one, and the database
        // is dropped. A name that lacks this form has no owner to ask for and is dropped too.
        if (dono.hasMatch() && platform::inicioDoProcesso(dono.captured(1)) == dono.captured(2)) {
            continue; // a restore running now
        }
        // The result is not looked at: a leftover that could not be dropped does not stop the
        // restore and is met again at the next one.
        QSqlQuery(conexao).exec(QStringLiteral("DROP DATABASE IF EXISTS ") + nomeSql(nome));
    }
    return anteriores;
}

platform::Result<Resultado> restaurar(const Servidor& servidor, const Pedido& pedido) {
    Resultado resultado;
    // 1. The archive whole, before anything reaches the server.
    if (!pedido.verificado) {
        try {
            compactacao::verificarZip(pedido.arquivo);
        } catch (const std::exception& e) {
            return platform::failure(platform::mensagemDe(e));
        }
    }
    // 2. The dump.
    QStringList dumps;
    try {
        dumps = dumpsDoArquivo(compactacao::entradasDoZip(pedido.arquivo));
    } catch (const std::exception& e) {
        return platform::failure(platform::mensagemDe(e));
    }
    if (!pedido.entrada.isEmpty()) {
        // The requested entry must be one of the dumps found, spelled exactly so; the failure
        // lists those there are.
        if (!dumps.contains(pedido.entrada)) {
            return platform::failure(
                QStringLiteral("o arquivo %1 não tem o dump %2 (tem: %3)")
                    .arg(pedido.arquivo, pedido.entrada, dumps.join(QStringLiteral(", "))));
        }
        resultado.entrada = pedido.entrada;
    } else if (dumps.isEmpty()) {
        return platform::failure(
            QStringLiteral("o arquivo %1 não tem nenhum dump (.sql)").arg(pedido.arquivo));
    } else {
        resultado.entrada = dumps.first();
    }
    if (const platform::Status aceito = nomeDeBancoAceito(pedido.banco); !aceito) {
        return platform::failure(aceito.error());
    }
    // The client is located before the connection opens, so that its absence leaves no new
    // database behind.
    const platform::Result<dump::Ferramenta> cliente = dump::localizarCliente(servidor.pastaDados);
    if (!cliente) {
        return platform::failure(cliente.error());
    }
    resultado.aviso = cliente->aviso;

    try {
        Conexao conexao(servidor, pedido.semLogBinario);
        // 3. Never over an existing database unasked.
        const platform::Result<bool> existe = bancoExiste(conexao.get(), pedido.banco);
        if (!existe) {
            return platform::failure(existe.error());
        }
        if (*existe && !pedido.substituir) {
            return platform::failure(
                QStringLiteral("o banco %1 já existe e não foi alterado (para substituí-lo, use "
                               "--substituir)")
                    .arg(pedido.banco));
        }
        // An unset `confirmar` counts as agreement; it is asked only when the database exists and
        // `substituir` is set.
        if (*existe && pedido.confirmar && !pedido.confirmar(pedido.banco)) {
            return platform::failure(
                QStringLiteral("substituição do banco %1 não confirmada; nada foi alterado")
                    .arg(pedido.banco));
        }
        // Runs after the consent, so a refused replacement drops nothing. The databases it returns
        // reach the caller only when the restore succeeds.
        resultado.sobrasAnteriores = limparSobras(conexao.get());
        // 4. Into a database this restore creates: `banco` itself, or a temporary one.
        const QString alvo = *existe ? nomeProprio(kPrefixoTemporario) : pedido.banco;
        {
            QSqlQuery criar(conexao.get());
            // Deliberately without IF NOT EXISTS: if the database appeared after the check above,
            // this fails. Otherwise the restore would fill a database it did not make, and
            // apagarAlvo would drop it on failure.
            if (!criar.exec(QStringLiteral("CREATE DATABASE ") + nomeSql(alvo))) {
                return platform::failure(QStringLiteral("o banco %1 não pôde ser criado: %2")
                                             .arg(alvo, db::textoErro(criar.lastError())));
            }
        }
        // Drops the target and adds to the reason what became of it. It may be called only after
        // the CREATE above succeeded, for then the target is this restore's own.
        const auto apagarAlvo = [&](const QString& motivo) {
            QSqlQuery apagar(conexao.get());
            const bool apagado = apagar.exec(QStringLiteral("DROP DATABASE ") + nomeSql(alvo));
            // The names differ only in a replacement, where the message must also say that the
            // existing database was left unchanged.
            if (alvo != pedido.banco) {
                return platform::failure(
                    motivo +
                    (apagado ? QStringLiteral("; o banco %1 não foi alterado").arg(pedido.banco)
                             : QStringLiteral("; o banco %1 não foi alterado, e o banco "
                                              "temporário %2 não pôde ser apagado: %3")
                                   .arg(pedido.banco, alvo, db::textoErro(apagar.lastError()))));
            }
            return platform::failure(
                motivo + (apagado ? QStringLiteral("; o banco %1 foi apagado").arg(alvo)
                                  : QStringLiteral("; o banco %1 não pôde ser apagado: %2")
                                        .arg(alvo, db::textoErro(apagar.lastError()))));
        };
        QString original;
        try {
            const platform::Status aplicado = aplicar(servidor, conexao.get(), *cliente, pedido,
                                                      resultado.entrada, alvo, original);
            if (!aplicado) {
                return apagarAlvo(aplicado.error());
            }
            desativarEventos(conexao.get(), alvo);
        } catch (const std::exception& e) {
            return apagarAlvo(platform::mensagemDe(e));
        }
        resultado.bancoOriginal = original;
        try {
            // The length is only for the report. The dump is already restored, so a failure to
            // read it leaves 0 instead of failing the restore.
            resultado.bytes =
                compactacao::LeituraDeEntrada(pedido.arquivo, resultado.entrada).tamanho();
        } catch (const std::exception&) {
        }
        // 5. The replacement, only now.
        if (*existe) {
            // The last argument names the database that holds what is taken out of the old one.
            // Its prefix makes limparSobras report it, not drop it, if the exchange is cut short.
            const platform::Status trocado =
                substituirBanco(conexao.get(), pedido.banco, alvo, nomeProprio(kPrefixoAnterior));
            if (!trocado) {
                QSqlQuery(conexao.get())
                    .exec(QStringLiteral("DROP DATABASE IF EXISTS ") + nomeSql(alvo));
                return platform::failure(trocado.error());
            }
            resultado.substituido = true;
        }
    } catch (const std::exception& e) {
        return platform::failure(platform::mensagemDe(e));
    }
    return resultado;
}

} // namespace restauracao

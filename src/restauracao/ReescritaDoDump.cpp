/*
 * Turns the SQL dump of one database into a dump that loads under another name, and brings the
 * lines of two dumps to a comparable form. Pieces of any size enter through escrever, become
 * lines, and reach linha, which treats the statements naming the database and passes other code to
 * a RenomeadorDeBanco, a small lexer. The old name is learned from the first CREATE DATABASE or
 * USE; until then nothing is renamed. INSERT rows bypass the lexer. concluir must come last, since
 * it lets out what was held back. NormalizacaoDoDump takes whole lines and puts a fixed marker in
 * the name's place.
 */
#include "restauracao/ReescritaDoDump.h"

#include <QRegularExpression>
#include <cstring>

namespace restauracao {

namespace {

// Bytes from 0x80 up count as part of a name, so a UTF-8 name is never cut in the middle. The cast
// matters where char is signed: those bytes would be negative there and fail the comparison.
bool caractereDeNome(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
           u == '$' || u >= 0x80;
}

bool espaco(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The line without its line end.
QByteArray semFimDeLinha(const QByteArray& linha) {
    qsizetype n = linha.size();
    while (n > 0 && (linha[n - 1] == '\n' || linha[n - 1] == '\r')) {
        --n;
    }
    return linha.left(n);
}

// What follows "CREATE DATABASE " in the tool's line: an optional IF NOT EXISTS in a versioned
// comment, then the name.
qsizetype inicioDoNomeCriado(const QByteArray& corpo) {
    // The caller has already checked the prefix. The result is an offset into corpo: 16 for a
    // plain CREATE DATABASE, 30 when IF NOT EXISTS follows it bare, 41 when it comes in the
    // versioned comment.
    static const QByteArray kCriar = "CREATE DATABASE ";
    static const QByteArray kSeNaoExiste = "/*!32312 IF NOT EXISTS*/ ";
    qsizetype i = kCriar.size();
    if (corpo.mid(i).startsWith(kSeNaoExiste)) {
        i += kSeNaoExiste.size();
    } else if (corpo.mid(i).startsWith("IF NOT EXISTS ")) {
        i += 14;
    }
    return i;
}

// Comment lines of the tool that name the dumped database.
bool comentarioQueNomeiaOBanco(const QByteArray& corpo) {
    return corpo.startsWith("-- Host: ") || corpo.startsWith("-- Current Database: ") ||
           corpo.startsWith("-- Dumping events for database ") ||
           corpo.startsWith("-- Dumping routines for database ");
}

// The tool's line that starts an event's definition.
bool linhaDeEvento(const QByteArray& corpo) {
    return corpo.startsWith("/*!50106 CREATE*/") && corpo.contains(" EVENT ");
}

} // namespace

// The inverse of nomeNoInicio: a name holding a backquote, such as a`b, becomes `a``b`.
QByteArray identificador(const QByteArray& nome) {
    QByteArray texto = nome;
    texto.replace('`', "``");
    return '`' + texto + '`';
}

// Reads a quoted or bare name after leading blanks and returns it without quotes, doubled
// backquotes made single. The end is an offset into the text received, so callers that pass a tail
// of the line add the length they cut off. For `a``b` at the start, the name is a`b and the end is
// 6.
QByteArray nomeNoInicio(const QByteArray& texto, qsizetype& fim) {
    qsizetype i = 0;
    while (i < texto.size() && espaco(texto[i])) {
        ++i;
    }
    if (i < texto.size() && texto[i] == '`') {
        QByteArray nome;
        for (qsizetype j = i + 1; j < texto.size(); ++j) {
            if (texto[j] != '`') {
                nome += texto[j];
            } else if (j + 1 < texto.size() && texto[j + 1] == '`') {
                nome += '`';
                ++j;
            } else {
                fim = j + 1;
                return nome;
            }
        }
        // The quote never closed: the name is empty and the end stays on the opening backquote, so
        // nothing counts as read.
        fim = i;
        return {};
    }
    // With no name character here the result is empty and the end equals the start.
    qsizetype j = i;
    while (j < texto.size() && caractereDeNome(texto[j])) {
        ++j;
    }
    fim = j;
    return texto.mid(i, j - i);
}

// --- RenomeadorDeBanco ---

RenomeadorDeBanco::RenomeadorDeBanco(QByteArray de, QByteArray para)
    : m_de(std::move(de)), m_para(std::move(para)) {}

// May return less than it was given: a token that reaches the end of the text stays in m_guardado
// until the next call or concluir.
QByteArray RenomeadorDeBanco::renomear(const QByteArray& texto) {
    return processar(texto, false);
}

// With no more text to come, what was held is judged as it stands and let out.
QByteArray RenomeadorDeBanco::concluir() {
    return processar({}, true);
}

// The state, the last significant character and the held token live in the object, so a token may
// be split between calls. With "loja" as the old name, a piece ending in "loja" is held, because
// the next may begin with ".t", which makes it the database, or with "2.t", which makes it another
// name.
QByteArray RenomeadorDeBanco::processar(const QByteArray& texto, bool fim) {
    // The held token is scanned again from its first byte. That works because guardar is called
    // before the state changes, so the lexer is still where it was when the token began.
    const QByteArray entrada = m_guardado.isEmpty() ? texto : m_guardado + texto;
    m_guardado.clear();
    QByteArray saida;
    saida.reserve(entrada.size() + 16);
    const qsizetype n = entrada.size();
    const char* d = entrada.constData();
    // The token starting at `i` may go on in the next piece: it waits for it.
    const auto guardar = [&](qsizetype i) {
        m_guardado = entrada.mid(i);
        return saida;
    };
    // The last character of code that was not blank. A dot here means the next name is the second
    // part of a qualified one, as in `x`.`loja`, and so a table or column that must keep its name.
    char& anterior = m_anterior;
    qsizetype i = 0;
    while (i < n) {
        switch (m_estado) {
        case Estado::Codigo: {
            const char c = d[i];
            // From here to the closing quote the text is copied unchanged, so a value such as
            // 'loja.t' is not renamed.
            if (c == '\'' || c == '"') {
                m_estado = c == '\'' ? Estado::Aspas : Estado::AspasDuplas;
                saida += c;
                ++i;
            } else if (c == '`') {
                // A quoted name, its backquotes doubled inside.
                qsizetype j = i + 1;
                qsizetype fecho = -1;
                while (j < n) {
                    const char* q = static_cast<const char*>(std::memchr(d + j, '`', n - j));
                    if (q == nullptr) {
                        break;
                    }
                    const qsizetype k = q - d;
                    if (k + 1 < n && d[k + 1] == '`') {
                        j = k + 2;
                        continue;
                    }
                    // A backquote on the last byte may be the first half of a doubled one, so the
                    // name is not closed yet.
                    if (k + 1 == n && !fim) {
                        break;
                    }
                    fecho = k;
                    break;
                }
                if (fecho < 0) {
                    if (!fim) {
                        return guardar(i);
                    }
                    // The input ended inside a quoted name: the rest is copied as it is and the
                    // loop ends.
                    saida.append(d + i, n - i);
                    i = n;
                    break;
                }
                const qsizetype depois = fecho + 1;
                // Only the byte after the name tells whether it qualifies something, so the name
                // waits for it.
                if (depois == n && !fim) {
                    return guardar(i);
                }
                QByteArray nome = entrada.mid(i + 1, fecho - i - 1);
                nome.replace("``", "`");
                // Compared without its quotes, as m_de holds the bare name. The replacement goes
                // in exactly as given, so it must already be quoted.
                if (nome == m_de && anterior != '.' && depois < n && d[depois] == '.') {
                    saida += m_para;
                } else {
                    saida.append(d + i, depois - i);
                }
                anterior = '`';
                i = depois;
            } else if (c == '-' || c == '/' || c == '#') {
                // Comments: "-- " to the line's end, "#", "/* */"; "/*!" and "/*M!" hold code the
                // server runs, so what is inside them stays code.
                if (c == '#') {
                    m_estado = Estado::ComentarioDeLinha;
                    saida += c;
                    ++i;
                    break;
                }
                // Three bytes are needed to tell a comment from an operator: in "5--3" no blank
                // follows the two dashes, so both stay code.
                if (i + 2 >= n && !fim) {
                    return guardar(i);
                }
                const char d1 = i + 1 < n ? d[i + 1] : '\0';
                const char d2 = i + 2 < n ? d[i + 2] : '\0';
                if (c == '-' && d1 == '-' &&
                    (d2 == '\0' || static_cast<unsigned char>(d2) <= ' ')) {
                    m_estado = Estado::ComentarioDeLinha;
                    saida += "--";
                    i += 2;
                } else if (c == '/' && d1 == '*') {
                    if (i + 3 >= n && !fim) {
                        return guardar(i);
                    }
                    const char d3 = i + 3 < n ? d[i + 3] : '\0';
                    if (d2 != '!' && !(d2 == 'M' && d3 == '!')) {
                        m_estado = Estado::ComentarioDeBloco;
                    }
                    saida += "/*";
                    i += 2;
                } else {
                    saida += c;
                    anterior = c;
                    ++i;
                }
            } else if (caractereDeNome(c)) {
                // The whole run of name characters is taken before comparing, so "loja" is not
                // found inside "minhaloja". The comparison is byte for byte, case included.
                qsizetype j = i;
                while (j < n && caractereDeNome(d[j])) {
                    ++j;
                }
                if (j == n && !fim) {
                    return guardar(i);
                }
                if (j - i == m_de.size() && std::memcmp(d + i, m_de.constData(), j - i) == 0 &&
                    anterior != '.' && j < n && d[j] == '.') {
                    saida += m_para;
                } else {
                    saida.append(d + i, j - i);
                }
                // Stands for any bare name: the tests on this field only ask whether it is a dot.
                anterior = 'a';
                i = j;
            } else {
                saida += c;
                // Blanks are not remembered, so the name in "x. loja" still counts as following a
                // dot.
                if (!espaco(c)) {
                    anterior = c;
                }
                ++i;
            }
            break;
        }
        case Estado::Aspas:
        case Estado::AspasDuplas: {
            const char aspas = m_estado == Estado::Aspas ? '\'' : '"';
            qsizetype j = i;
            while (j < n && d[j] != aspas && d[j] != '\\') {
                ++j;
            }
            saida.append(d + i, j - i);
            i = j;
            if (i == n) {
                break;
            }
            // A backslash or quote on the last byte needs the next one: \' and '' do not close the
            // string, a lone quote does.
            if (i + 1 == n && !fim) {
                return guardar(i);
            }
            if (d[i] == '\\') {
                // At the very end a backslash may have nothing after it; the minimum keeps the
                // copy inside the buffer.
                saida.append(d + i, std::min<qsizetype>(2, n - i));
                i += 2;
            } else if (i + 1 < n && d[i + 1] == aspas) {
                saida.append(d + i, 2);
                i += 2;
            } else {
                saida += aspas;
                ++i;
                m_estado = Estado::Codigo;
                anterior = aspas;
            }
            break;
        }
        // Without a line end in this piece the comment goes on into the next one, the state being
        // kept.
        case Estado::ComentarioDeLinha: {
            const char* q = static_cast<const char*>(std::memchr(d + i, '\n', n - i));
            const qsizetype ate = q == nullptr ? n : q - d + 1;
            saida.append(d + i, ate - i);
            i = ate;
            if (q != nullptr) {
                m_estado = Estado::Codigo;
            }
            break;
        }
        case Estado::ComentarioDeBloco: {
            qsizetype j = i;
            bool fechou = false;
            while (j < n) {
                if (d[j] == '*' && j + 1 < n && d[j + 1] == '/') {
                    j += 2;
                    fechou = true;
                    break;
                }
                if (d[j] == '*' && j + 1 == n && !fim) {
                    saida.append(d + i, j - i);
                    return guardar(j);
                }
                ++j;
            }
            saida.append(d + i, j - i);
            i = j;
            if (fechou) {
                m_estado = Estado::Codigo;
            }
            break;
        }
        }
    }
    return saida;
}

// --- ReescritaDoDump ---

namespace {

// Longer than any line of a dump but its data lines: held whole up to this, rewritten in
// pieces past it, so that memory stays bounded whatever the dump holds.
constexpr qsizetype kLinhaMaxima = 16 * 1024 * 1024;

platform::Failure outroBanco(const QByteArray& nome, const QByteArray& original) {
    return platform::failure(
        QStringLiteral("o dump usa também o banco \"%1\" além de \"%2\": só se restaura o dump "
                       "de um banco")
            .arg(QString::fromUtf8(nome), QString::fromUtf8(original)));
}

} // namespace

ReescritaDoDump::ReescritaDoDump(const Opcoes& opcoes)
    : m_destino(opcoes.destino.toUtf8()), m_semLogBinario(opcoes.semLogBinario) {}

// The renamer may hold back all it was given, so an empty text is a normal case and does not reach
// the output.
platform::Status ReescritaDoDump::emitir(const QByteArray& texto, const Saida& saida) {
    if (texto.isEmpty()) {
        return platform::done();
    }
    return saida(texto.constData(), texto.size());
}

// May be called with cuts anywhere, even inside a word. The first failure of the output is
// returned at once and the rest of the piece is not consumed.
platform::Status ReescritaDoDump::escrever(const char* dados, qsizetype tamanho,
                                           const Saida& saida) {
    // Must precede every byte of the dump: the setting acts on the statements that follow it in
    // the session, keeping them out of the server's binary log.
    if (!m_comecou) {
        m_comecou = true;
        if (m_semLogBinario) {
            if (platform::Status s = emitir("SET sql_log_bin=0;\n", saida); !s) {
                return s;
            }
        }
    }
    const char* p = dados;
    const char* const fim = dados + tamanho;
    while (p < fim) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', fim - p));
        if (m_dados) {
            // The rows of an INSERT, one a line, go on as they come: never rewritten, never held.
            // A row's strings hold no line end (the tool writes it as \n), so the statement ends
            // with the line whose last character is its ";".
            const char* ate = nl == nullptr ? fim : nl + 1;
            // Looks back for the last character that is not a line end. It is kept between pieces:
            // when one ends in "(2,'b');" and the next is only a line end, m_ultimo is still ";"
            // and the INSERT is seen to finish.
            for (const char* q = ate; q > p; --q) {
                if (q[-1] != '\n' && q[-1] != '\r') {
                    m_ultimo = q[-1];
                    break;
                }
            }
            if (platform::Status s = saida(p, ate - p); !s) {
                return s;
            }
            p = ate;
            if (nl != nullptr) {
                m_dados = m_ultimo != ';';
                m_ultimo = '\0';
            }
            continue;
        }
        const char* ate = nl == nullptr ? fim : nl + 1;
        m_linha.append(p, ate - p);
        p = ate;
        // An INSERT counts as data only at statement level. Inside a routine's body, where the
        // delimiter differs, or inside an open string or comment, it is ordinary text that must go
        // through the renamer.
        const bool topo = m_delimitador == ";" && (!m_renomeador || !m_renomeador->dentroDeTexto());
        // A shorter start, such as "INSERT" cut at the end of a piece, stays in m_linha until the
        // next piece completes it.
        if (topo && m_linha.size() >= 12 && m_linha.startsWith("INSERT INTO ")) {
            // Its start is known: the rest of the statement follows as data.
            m_dados = true;
            // The start is fed back to this method with m_dados already set, so it takes the data
            // branch and goes no deeper. The copy keeps the bytes alive after m_linha is cleared,
            // and a one-line INSERT ends its data state within that call.
            const QByteArray inicio = m_linha;
            m_linha.clear();
            m_ultimo = '\0';
            if (platform::Status s = escrever(inicio.constData(), inicio.size(), saida); !s) {
                return s;
            }
            continue;
        }
        if (nl == nullptr) {
            if (m_linha.size() > kLinhaMaxima && m_renomeador) {
                // A cut in the middle of a name does no harm, since the renamer holds the
                // unfinished token itself.
                if (platform::Status s = emitir(m_renomeador->renomear(m_linha), saida); !s) {
                    return s;
                }
                m_linha.clear();
            }
            continue;
        }
        platform::Status s = linha(m_linha, saida);
        m_linha.clear();
        if (!s) {
            return s;
        }
    }
    return platform::done();
}

// A last line without a line end is still in m_linha. It goes first, because it passes through the
// renamer, which may then hold its final token.
platform::Status ReescritaDoDump::concluir(const Saida& saida) {
    if (!m_linha.isEmpty()) {
        platform::Status s = linha(m_linha, saida);
        m_linha.clear();
        if (!s) {
            return s;
        }
    }
    if (m_renomeador) {
        return emitir(m_renomeador->concluir(), saida);
    }
    return platform::done();
}

// The order of the tests matters: text continuing a string may begin with "USE " or "DELIMITER "
// and must not be taken for a statement.
platform::Status ReescritaDoDump::linha(const QByteArray& texto, const Saida& saida) {
    // The rest of a string or comment that began on an earlier line.
    if (m_renomeador && m_renomeador->dentroDeTexto()) {
        return emitir(m_renomeador->renomear(texto), saida);
    }
    const QByteArray corpo = semFimDeLinha(texto);
    // While the delimiter is not ";" the lines belong to a routine, trigger or event body, so the
    // tests for comments, CREATE DATABASE and USE are passed over.
    if (corpo.startsWith("DELIMITER ")) {
        m_delimitador = corpo.mid(10).trimmed();
        return emitir(texto, saida);
    }
    const QByteArray destino = identificador(m_destino);
    // The first name read becomes the dump's own and starts the renamer; a later CREATE DATABASE
    // or USE with another name makes the restore fail.
    const auto aprender = [this, &destino](const QByteArray& nome) {
        if (m_original.isEmpty() && !nome.isEmpty()) {
            m_original = nome;
            m_renomeador.emplace(nome, destino);
        }
    };
    if (m_delimitador == ";") {
        if (comentarioQueNomeiaOBanco(corpo)) {
            return platform::done();
        }
        if (corpo.startsWith("CREATE DATABASE ")) {
            const qsizetype inicio = inicioDoNomeCriado(corpo);
            qsizetype fimDoNome = 0;
            const QByteArray nome = nomeNoInicio(corpo.mid(inicio), fimDoNome);
            aprender(nome);
            if (nome != m_original) {
                return outroBanco(nome, m_original);
            }
            // The database exists by now: the restore made it. Only its character set and
            // collation are taken.
            QByteArray resto = corpo.mid(inicio + fimDoNome).trimmed();
            if (resto.endsWith(';')) {
                resto.chop(1);
            }
            resto = resto.trimmed();
            // An ALTER DATABASE with no option is not valid SQL, so nothing is sent.
            if (resto.isEmpty()) {
                return platform::done();
            }
            return emitir("ALTER DATABASE " + destino + ' ' + resto + ";\n", saida);
        }
        if (corpo.startsWith("USE ")) {
            qsizetype fimDoNome = 0;
            const QByteArray nome = nomeNoInicio(corpo.mid(4), fimDoNome);
            aprender(nome);
            if (nome != m_original) {
                return outroBanco(nome, m_original);
            }
            return emitir("USE " + destino + corpo.mid(4 + fimDoNome) + '\n', saida);
        }
    }
    // Tested under any delimiter, unlike the two above. It does not teach the name: before one is
    // known, whatever database it names is replaced by the destination.
    if (corpo.startsWith("ALTER DATABASE ")) {
        qsizetype fimDoNome = 0;
        const QByteArray nome = nomeNoInicio(corpo.mid(15), fimDoNome);
        if (!m_original.isEmpty() && nome != m_original) {
            return outroBanco(nome, m_original);
        }
        return emitir("ALTER DATABASE " + destino + corpo.mid(15 + fimDoNome) + '\n', saida);
    }
    QByteArray resultado = texto;
    if (linhaDeEvento(corpo)) {
        // Created disabled: the copy must not start running the client's scheduled jobs.
        const qsizetype onde = resultado.indexOf(" PRESERVE ENABLE");
        // Matches after both ON COMPLETION PRESERVE and ON COMPLETION NOT PRESERVE. An event
        // already disabled has no match and goes on unchanged.
        if (onde >= 0) {
            resultado.replace(onde, 16, " PRESERVE DISABLE");
        }
    }
    if (m_renomeador) {
        return emitir(m_renomeador->renomear(resultado), saida);
    }
    return emitir(resultado, saida);
}

// --- NormalizacaoDoDump ---

std::optional<QByteArray> NormalizacaoDoDump::linha(const QByteArray& texto) {
    static const QByteArray kMarcador = "`#banco#`";
    const QByteArray corpo = semFimDeLinha(texto);
    // Rows are compared as they are, so a database name inside the data is not masked. The row
    // ending in ";" is the last.
    if (m_dados) {
        m_dados = !corpo.endsWith(';');
        return corpo;
    }
    const auto codigo = [this](const QByteArray& linha) {
        if (!m_renomeador) {
            return linha;
        }
        // The line end is put back for the renamer, so that a name at the end of the line is
        // decided now instead of waiting, and a line comment closes.
        QByteArray feito = m_renomeador->renomear(linha + '\n');
        feito.chop(1);
        return feito;
    };
    // Must come before the test for comments: a line of a long string that begins with "--" is
    // content, and would otherwise drop out of the comparison.
    if (m_renomeador && m_renomeador->dentroDeTexto()) {
        return codigo(corpo);
    }
    if (corpo.startsWith("DELIMITER ")) {
        m_delimitador = corpo.mid(10).trimmed();
        return corpo;
    }
    const auto aprender = [this](const QByteArray& nome) {
        if (m_banco.isEmpty() && !nome.isEmpty()) {
            m_banco = nome;
            m_renomeador.emplace(nome, kMarcador);
        }
    };
    // Only at statement level, so the comments inside a routine's body are still compared.
    if (m_delimitador == ";") {
        // Comments, and the marker a newer tool writes first (run by no server: its version is
        // 99.99.99), which an upgrade of the tools between the backup and the proof adds.
        if (corpo.startsWith("--") || corpo.startsWith("/*M!999999\\- ")) {
            return std::nullopt;
        }
        if (corpo.startsWith("INSERT INTO ")) {
            // "INSERT INTO `t` VALUES" alone opens the data state; an INSERT complete on its line
            // leaves it closed.
            m_dados = !corpo.endsWith(';');
            return corpo;
        }
        if (corpo.startsWith("CREATE DATABASE ")) {
            const qsizetype inicio = inicioDoNomeCriado(corpo);
            qsizetype fimDoNome = 0;
            const QByteArray nome = nomeNoInicio(corpo.mid(inicio), fimDoNome);
            aprender(nome);
            // A name other than the learned one is kept, so it shows as a difference between the
            // dumps instead of hiding behind the marker.
            return corpo.left(inicio) + (nome == m_banco ? kMarcador : identificador(nome)) +
                   corpo.mid(inicio + fimDoNome);
        }
        if (corpo.startsWith("USE ")) {
            qsizetype fimDoNome = 0;
            const QByteArray nome = nomeNoInicio(corpo.mid(4), fimDoNome);
            aprender(nome);
            return "USE " + (nome == m_banco ? kMarcador : identificador(nome)) +
                   corpo.mid(4 + fimDoNome);
        }
    }
    if (corpo.startsWith("ALTER DATABASE ")) {
        qsizetype fimDoNome = 0;
        const QByteArray nome = nomeNoInicio(corpo.mid(15), fimDoNome);
        return "ALTER DATABASE " + (nome == m_banco ? kMarcador : identificador(nome)) +
               corpo.mid(15 + fimDoNome);
    }
    QByteArray resultado = corpo;
    if (linhaDeEvento(corpo)) {
        // Every state reads as the copy's own (disabled).
        static const QRegularExpression kEstado(
            QStringLiteral(" PRESERVE (ENABLE|DISABLE ON SLAVE|DISABLE) "));
        const QString texto8 = QString::fromUtf8(resultado);
        const QRegularExpressionMatch m = kEstado.match(texto8);
        if (m.hasMatch()) {
            // The match positions count UTF-16 units, so the replacement is made on the QString
            // and only then turned back into bytes.
            resultado = QString(texto8)
                            .replace(m.capturedStart(), m.capturedLength(),
                                     QStringLiteral(" PRESERVE DISABLE "))
                            .toUtf8();
        }
    }
    return codigo(resultado);
}

} // namespace restauracao

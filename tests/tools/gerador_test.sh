#!/usr/bin/env bash
# The ERP data generator is reproducible (same seed, same tables; another seed,
# other tables), and the monitor's statistics and overview queries run on what
# it makes and find rows for "today" and for the previous month.
set -euo pipefail

for v in HOST PORT SOCKET USER PASSWORD; do
    n="TOLV_TEST_MYSQL_$v"
    [ -n "${!n+x}" ] || { echo "falta a variável $n" >&2; exit 1; }
done

aqui="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
gerador="$aqui/../../tools/gerar-dados-erp"
# The statistics and overview queries are run from the files the program itself is built with.
consultas="$aqui/../../src/reports/consultas"
# A fixed day keeps every run identical; 5 January 2018 makes December 2017 the previous month.
hoje=2018-01-05
inicio_mes=2018-01-01
fim_anterior="$(date -d "$inicio_mes - 1 day" +%F)"
inicio_anterior="$(date -d "$fim_anterior" +%Y-%m-01)"
bancos=(tolvgen_teste_a tolvgen_teste_b tolvgen_teste_c)

opcoes="$(mktemp)"
chmod 600 "$opcoes"
{
    echo "[client]"
    echo "user=$TOLV_TEST_MYSQL_USER"
    printf 'password="%s"\n' "$TOLV_TEST_MYSQL_PASSWORD"
    [ -n "$TOLV_TEST_MYSQL_HOST" ] && echo "host=$TOLV_TEST_MYSQL_HOST"
    [ -n "$TOLV_TEST_MYSQL_PORT" ] && echo "port=$TOLV_TEST_MYSQL_PORT"
    [ -n "$TOLV_TEST_MYSQL_SOCKET" ] && echo "socket=$TOLV_TEST_MYSQL_SOCKET"
    echo "default-character-set=utf8mb4"
} >"$opcoes"
sql() { mariadb --defaults-file="$opcoes" --batch --skip-column-names "$@"; }

limpar() {
    for b in "${bancos[@]}"; do sql -e "DROP DATABASE IF EXISTS \`$b\`" || true; done
    rm -f "$opcoes"
}
trap limpar EXIT
falhas=0
erro() { echo "FALHA: $*" >&2; falhas=$((falhas + 1)); }

for b in "${bancos[@]}"; do sql -e "DROP DATABASE IF EXISTS \`$b\`"; done
"$gerador" --banco "${bancos[0]}" --semente 11 --vendas 3000 --handle 57 --ate "$hoje"
"$gerador" --banco "${bancos[1]}" --semente 11 --vendas 3000 --handle 57 --ate "$hoje"
"$gerador" --banco "${bancos[2]}" --semente 12 --vendas 3000 --handle 57 --ate "$hoje"

tabelas="$(sql -e "SELECT GROUP_CONCAT(TABLE_NAME ORDER BY TABLE_NAME) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '${bancos[0]}'")"
[ "$(echo "$tabelas" | tr ',' '\n' | wc -l)" -ge 17 ] || erro "tabelas faltando: $tabelas"
iguais_outra=0
for t in ${tabelas//,/ }; do
    a="$(sql "${bancos[0]}" -e "CHECKSUM TABLE $t" | cut -f2)"
    b="$(sql "${bancos[1]}" -e "CHECKSUM TABLE $t" | cut -f2)"
    c="$(sql "${bancos[2]}" -e "CHECKSUM TABLE $t" | cut -f2)"
    n="$(sql "${bancos[0]}" -e "SELECT COUNT(*) FROM $t")"
    [ "$n" -gt 0 ] || erro "$t vazia"
    [ "$a" = "$b" ] || erro "$t: mesma semente, checksums $a e $b"
    [ "$a" != "$c" ] || iguais_outra=$((iguais_outra + 1))
done
# Fixed lists (groups, stock locations) are the same for every seed; the rest must differ.
[ "$iguais_outra" -le 2 ] || erro "$iguais_outra tabelas iguais com outra semente"

# Accented text arrives as UTF-8, not double-encoded.
nome="$(sql "${bancos[0]}" -e "SELECT HEX(DESCRICAO) FROM tabestoque WHERE CODESTOQUE = 2")"
[ "$nome" = "$(printf 'Depósito' | xxd -p -u)" ] || erro "texto acentuado gravado como $nome"

# Runs one query file with its parameters written in as literals.
consulta() {
    local arquivo="$1" vp="$2"
    sed -e "s/:vp1/'$inicio_anterior 00:00:00'/g; s/:vp2/'$fim_anterior 00:00:00'/g; s/:vp\b/'$vp'/g" \
        "$consultas/$arquivo.sql" | sql "${bancos[0]}"
}

linha="$(consulta estatistica_uso "")"
IFS=$'\t' read -r -a campos <<<"$linha"
[ "${#campos[@]}" -eq 22 ] || erro "estatística: ${#campos[@]} colunas"
for i in $(seq 4 21); do
    [ "${campos[$i]:-0}" -gt 0 ] || erro "estatística: contagem $((i + 1)) é ${campos[$i]:-vazia}"
done

for i in 01 02 03 04 05 06 07 08 09 10; do
    for data in "$hoje" "$fim_anterior"; do
        linhas="$(consulta "visao_geral_$i" "$data" | wc -l)" || { erro "consulta $i falhou em $data"; continue; }
        [ "$linhas" -gt 0 ] || erro "consulta $i sem linhas em $data"
    done
done
# Query 1 must see both fiscal notes and quotations on a day with many sales.
[ "$(consulta visao_geral_01 "$hoje" | wc -l)" -eq 2 ] || erro "consulta 1 sem as duas linhas"
# The month's target exists, so query 7 gives a target per day.
meta="$(consulta visao_geral_07 "$hoje" | head -1 | cut -f5)"
[ "$meta" != "NULL" ] || erro "consulta 7 sem meta"

[ "$falhas" -eq 0 ] || { echo "$falhas falha(s)" >&2; exit 1; }
echo "ok"

#!/usr/bin/env bash
# Checks every server described by scripts/servers' env file with the stock command-line
# clients, so a broken test environment shows up as one clear failure instead of many.
set -euo pipefail

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

for name in TOLV_TEST_STATE_DIR \
    TOLV_TEST_MYSQL_HOST TOLV_TEST_MYSQL_PORT TOLV_TEST_MYSQL_SOCKET TOLV_TEST_MYSQL_USER \
    TOLV_TEST_MYSQL_PASSWORD TOLV_TEST_FTP_HOST TOLV_TEST_FTP_PORT TOLV_TEST_FTP_USER \
    TOLV_TEST_FTP_PASSWORD TOLV_TEST_FTP_ROOT TOLV_TEST_FTP_CLIENT_USER \
    TOLV_TEST_FTP_CLIENT_PASSWORD TOLV_TEST_FTP_CLIENT_ROOT TOLV_TEST_FTP_TLS_PORT \
    TOLV_TEST_FTP_CA TOLV_TEST_FTP_OTHER_CA TOLV_TEST_SMTP_HOST \
    TOLV_TEST_SMTP_PORT_PLAIN TOLV_TEST_SMTP_PORT_PLAIN_AUTH TOLV_TEST_SMTP_PORT_STARTTLS \
    TOLV_TEST_SMTP_PORT_TLS TOLV_TEST_SMTP_PORT_TLS_MECHANISMS TOLV_TEST_SMTP_PORT_TLS_NOAUTH \
    TOLV_TEST_SMTP_USER TOLV_TEST_SMTP_PASSWORD TOLV_TEST_SMTP_CA \
    TOLV_TEST_SMTP_OTHER_CA TOLV_TEST_SMTP_MAILDIR TOLVMONITOR_SVDIR; do
    [[ -n ${!name:-} ]] || fail "$name is not set; run the tests through scripts/test"
done

work=$(mktemp -d)
tag=check-$$-$RANDOM
service=$TOLVMONITOR_SVDIR/$tag
cleanup() {
    if [[ -d $service ]]; then
        sv down "$service" >/dev/null 2>&1 || true
        mv "$service" "$TOLVMONITOR_SVDIR/.$tag"
        sv exit "$TOLVMONITOR_SVDIR/.$tag" >/dev/null 2>&1 || true
        # runsv leaves on its own time and may still write its supervise folder meanwhile.
        local tentativas=50
        until rm -rf "$TOLVMONITOR_SVDIR/.$tag" 2>/dev/null || ((--tentativas == 0)); do
            sleep 0.1
        done
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# --- MariaDB: root logs in with the password over TCP and over the socket, and only with it.
sql() {
    MYSQL_PWD=$TOLV_TEST_MYSQL_PASSWORD mariadb --no-defaults -N -B -u"$TOLV_TEST_MYSQL_USER" "$@"
}
[[ $(sql --protocol=TCP -h"$TOLV_TEST_MYSQL_HOST" -P"$TOLV_TEST_MYSQL_PORT" \
    -e "SELECT @@character_set_server") == utf8mb4 ]] || fail "MariaDB TCP login"
[[ $(sql --socket="$TOLV_TEST_MYSQL_SOCKET" \
    -e "SELECT COUNT(*) FROM mysql.user WHERE User = 'root' AND authentication_string = ''") == 0 ]] ||
    fail "MariaDB socket login, or a root account without a password"
if MYSQL_PWD=wrong mariadb --no-defaults --protocol=TCP -h"$TOLV_TEST_MYSQL_HOST" \
    -P"$TOLV_TEST_MYSQL_PORT" -uroot -e "SELECT 1" >/dev/null 2>&1; then
    fail "MariaDB accepts a wrong password"
fi

# --- FTP: each user lands in its own folder, in passive and in active mode.
head -c 100000 /dev/urandom >"$work/payload"
ftp_url="ftp://$TOLV_TEST_FTP_HOST:$TOLV_TEST_FTP_PORT"
check_ftp() { # user password root
    local mode
    for mode in passive active; do
        local -a opts=(-sS --ftp-create-dirs -u "$1:$2")
        [[ $mode == active ]] && opts+=(-P -)
        curl "${opts[@]}" -T "$work/payload" "$ftp_url/$tag/$mode.bin" || fail "FTP $mode upload as $1"
        cmp -s "$work/payload" "$3/$tag/$mode.bin" || fail "FTP $mode upload as $1 not in $3"
        curl "${opts[@]}" -o "$work/back" "$ftp_url/$tag/$mode.bin" || fail "FTP $mode download as $1"
        cmp -s "$work/payload" "$work/back" || fail "FTP $mode download as $1 differs"
    done
    rm -rf "${3:?}/$tag"
}
check_ftp "$TOLV_TEST_FTP_USER" "$TOLV_TEST_FTP_PASSWORD" "$TOLV_TEST_FTP_ROOT"
check_ftp "$TOLV_TEST_FTP_CLIENT_USER" "$TOLV_TEST_FTP_CLIENT_PASSWORD" "$TOLV_TEST_FTP_CLIENT_ROOT"
curl -sS -u "$TOLV_TEST_FTP_USER:wrong" "$ftp_url/" >/dev/null 2>&1 && fail "FTP accepts a wrong password"

# --- FTP over TLS: the TLS listener logs in only after AUTH TLS, with the test CA's certificate.
ftps_url="ftp://$TOLV_TEST_FTP_HOST:$TOLV_TEST_FTP_TLS_PORT"
ftps=(-sS --ftp-create-dirs -u "$TOLV_TEST_FTP_USER:$TOLV_TEST_FTP_PASSWORD")
curl "${ftps[@]}" --ssl-reqd --cacert "$TOLV_TEST_FTP_CA" -T "$work/payload" "$ftps_url/$tag/tls.bin" ||
    fail "FTP over TLS upload"
cmp -s "$work/payload" "$TOLV_TEST_FTP_ROOT/$tag/tls.bin" || fail "FTP over TLS upload differs"
rm -rf "${TOLV_TEST_FTP_ROOT:?}/$tag"
curl "${ftps[@]}" "$ftps_url/" >/dev/null 2>&1 && fail "FTP TLS listener accepts a clear login"
curl "${ftps[@]}" --ssl-reqd --cacert "$TOLV_TEST_FTP_OTHER_CA" "$ftps_url/" >/dev/null 2>&1 &&
    fail "FTP TLS certificate verifies against an unrelated CA"

# --- SMTP: each listener stores the DATA bytes and the envelope; TLS, AUTH and refusals hold.
smtp_host=$TOLV_TEST_SMTP_HOST
auth=(--user "$TOLV_TEST_SMTP_USER:$TOLV_TEST_SMTP_PASSWORD")
send() { # expected-curl-exit port-name url-scheme port curl-options...
    local expected=$1 name=$2 scheme=$3 port=$4
    shift 4
    printf 'Subject: %s %s\r\nFrom: a@tolv.test\r\n\r\nCorpo acentuado: a\xc3\xa7\xc3\xa3o\r\n.linha com ponto\r\n' \
        "$tag" "$name" >"$work/$name.eml"
    local status=0
    curl -sS --mail-from a@tolv.test --mail-rcpt b@destino.test "$@" \
        -T "$work/$name.eml" "$scheme://$smtp_host:$port" >"$work/$name.out" 2>&1 || status=$?
    [[ $status == "$expected" ]] || fail "SMTP $name: curl exit $status, wanted $expected: $(cat "$work/$name.out")"
    ((expected)) && return
    local stored
    stored=$(grep -l -F "Subject: $tag $name"$'\r' "$TOLV_TEST_SMTP_MAILDIR"/*.eml) ||
        fail "SMTP $name: message not stored"
    cmp -s "$work/$name.eml" "$stored" || fail "SMTP $name: stored bytes differ"
    /usr/bin/python3 - "${stored%.eml}.json" "$port" <<'PY' || fail "SMTP $name: wrong sidecar"
import json, sys
meta = json.load(open(sys.argv[1]))
assert meta == {"mail_from": "a@tolv.test", "rcpt_tos": ["b@destino.test"],
                "port": int(sys.argv[2])}, meta
PY
}
send 0 plain smtp "$TOLV_TEST_SMTP_PORT_PLAIN"
send 0 plain_auth smtp "$TOLV_TEST_SMTP_PORT_PLAIN_AUTH" "${auth[@]}"
send 55 plain_auth_missing smtp "$TOLV_TEST_SMTP_PORT_PLAIN_AUTH"
send 0 starttls smtp "$TOLV_TEST_SMTP_PORT_STARTTLS" --ssl-reqd --cacert "$TOLV_TEST_SMTP_CA" "${auth[@]}"
send 0 tls smtps "$TOLV_TEST_SMTP_PORT_TLS" --cacert "$TOLV_TEST_SMTP_CA" "${auth[@]}"
send 0 tls_mechanisms smtps "$TOLV_TEST_SMTP_PORT_TLS_MECHANISMS" --cacert "$TOLV_TEST_SMTP_CA" \
    --login-options "AUTH=PLAIN" "${auth[@]}"
send 67 tls_mechanisms_cram smtps "$TOLV_TEST_SMTP_PORT_TLS_MECHANISMS" --cacert "$TOLV_TEST_SMTP_CA" \
    --login-options "AUTH=CRAM-MD5" "${auth[@]}"
send 0 tls_noauth smtps "$TOLV_TEST_SMTP_PORT_TLS_NOAUTH" --cacert "$TOLV_TEST_SMTP_CA"
send 60 wrong_ca smtp "$TOLV_TEST_SMTP_PORT_STARTTLS" --ssl-reqd --cacert "$TOLV_TEST_SMTP_OTHER_CA" "${auth[@]}"
send 60 tls_wrong_ca smtps "$TOLV_TEST_SMTP_PORT_TLS" --cacert "$TOLV_TEST_SMTP_OTHER_CA" "${auth[@]}"
send 67 wrong_password smtps "$TOLV_TEST_SMTP_PORT_TLS" --cacert "$TOLV_TEST_SMTP_CA" \
    --user "$TOLV_TEST_SMTP_USER:wrong" -v
grep -q '^< 535 ' "$work/wrong_password.out" || fail "SMTP wrong password: no 535"
send 55 refused smtp "$TOLV_TEST_SMTP_PORT_PLAIN" --mail-rcpt alguem@recusado.test -v
grep -q '^< 550 5.1.1 Recipient refused' "$work/refused.out" || fail "SMTP refused recipient: no 550"

# --- runit: runsvdir picks up a new service folder and starts it.
mkdir "$work/svc"
printf '#!/bin/sh\necho started >"%s"\nexec sleep 600\n' "$work/svc.started" >"$work/svc/run"
chmod +x "$work/svc/run"
mv "$work/svc" "$service"
for _ in $(seq 300); do
    [[ -f $work/svc.started ]] && break
    sleep 0.1
done
[[ -f $work/svc.started ]] || fail "runsvdir did not start a new service in $TOLVMONITOR_SVDIR"
sv status "$service" | grep -q '^run:' || fail "sv status: $(sv status "$service")"
echo "all servers answer"

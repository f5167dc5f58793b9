#!/usr/bin/env bash
# The launcher hands the program, which runs as root, no argument but --version and only its
# named variables: a copy of it starts a stand-in program that records what it received.
set -euo pipefail

aqui="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
lancador_fonte="$aqui/../../packaging/tolvmonitor"
caminho_seguro=/usr/sbin:/usr/bin:/sbin:/bin

falha() {
    echo "lancador_test: $*" >&2
    exit 1
}

((EUID == 0)) || falha "needs root: the launcher's root path is the one under test"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tolv-lancador-XXXXXX")
trap 'rm -rf -- "$tmp"' EXIT
chmod 0755 "$tmp"
mkdir -p "$tmp/usr/bin" "$tmp/usr/libexec/tolvmonitor"
lancador=$tmp/usr/bin/tolvmonitor
install -m 0755 "$lancador_fonte" "$lancador"
recebido=$tmp/usr/libexec/tolvmonitor/recebido
cat >"$tmp/usr/libexec/tolvmonitor/TolvMonitor" <<'EOF'
#!/bin/sh
{
    for argumento in "$@"; do printf 'arg=%s\n' "$argumento"; done
    env
} >"$(dirname "$0")/recebido"
EOF
chmod 0755 "$tmp/usr/libexec/tolvmonitor/TolvMonitor"

# Run by root (sudo): the named variables pass unchanged, whatever they hold; nothing else does.
# shellcheck disable=SC2016 # the command substitutions are the value, never to be expanded
raiz='/srv/raiz com espaço/$(touch '$tmp'/executou)`touch '$tmp'/executou`'
env -i PATH="/tmp/outro:$caminho_seguro" DISPLAY=:5 LANG=pt_BR.UTF-8 TZ=America/Sao_Paulo \
    TOLVARENA_ROOT="$raiz" TOLVMONITOR_SVDIR=/srv/servicos QT_QPA_PLATFORM=offscreen \
    LD_LIBRARY_PATH=/tmp/outro QT_PLUGIN_PATH=/tmp/outro QT_QPA_PLATFORM_PLUGIN_PATH=/tmp/outro \
    GTK_MODULES=outro OUTRA=1 "$lancador" || falha "the launcher failed under root"
[[ -f $recebido ]] || falha "the program was not started under root"
[[ ! -e $tmp/executou ]] || falha "a variable's value was run as a command"
grep -qxF "TOLVARENA_ROOT=$raiz" "$recebido" || falha "TOLVARENA_ROOT did not pass unchanged"
for esperada in PATH=$caminho_seguro DISPLAY=:5 LANG=pt_BR.UTF-8 TZ=America/Sao_Paulo \
    TOLVMONITOR_SVDIR=/srv/servicos QT_QPA_PLATFORM=offscreen; do
    grep -qxF "$esperada" "$recebido" || falha "$esperada did not reach the program: $(cat "$recebido")"
done
for barrada in LD_LIBRARY_PATH QT_PLUGIN_PATH QT_QPA_PLATFORM_PLUGIN_PATH GTK_MODULES OUTRA; do
    ! grep -q "^$barrada=" "$recebido" || falha "$barrada reached the program"
done
! grep -q '^arg=' "$recebido" || falha "the program got arguments it was not given"
rm -f "$recebido"

# --version alone, with nothing of the caller's.
env -i PATH="$caminho_seguro" QT_PLUGIN_PATH=/tmp/outro "$lancador" --version ||
    falha "--version failed"
# (The shell of the stand-in adds PWD itself.)
[[ $(grep -v '^PWD=' "$recebido") == "arg=--version"$'\n'"PATH=$caminho_seguro" ]] ||
    falha "--version did not get exactly its argument and PATH: $(cat "$recebido")"
rm -f "$recebido"

# Any other argument is refused before the program or pkexec runs, for root and for a user.
for usuario in root nobody; do
    status=0
    saida=$(setpriv --reuid="$usuario" --regid="$(id -g "$usuario")" --clear-groups \
        "$lancador" -platformpluginpath /tmp/outro -platform offscreen 2>&1) || status=$?
    ((status == 2)) || falha "as $usuario, a refused argument ended with status $status: $saida"
    [[ $saida == *'argumento não aceito: "-platformpluginpath"'* ]] ||
        falha "as $usuario, the refusal does not name the argument: $saida"
    [[ ! -e $recebido ]] || falha "as $usuario, the program ran with a refused argument"
done
echo "lancador_test: passed"

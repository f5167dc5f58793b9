"""What the Python benchmarks share: their own servers, a private installation that points at
them, and the ERP database of a given size (tools/gerar-dados-erp)."""
import os
import statistics
import subprocess
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def stored_password(password):
    # The stored form of the settings files: each character followed by three filler letters.
    return "".join(c + "xYz" for c in password)


def private_file(path, text):
    with open(os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "w") as f:
        f.write(text)


def start_servers(state):
    """scripts/servers on `state`; returns the TOLV_* variables of its servers.env."""
    subprocess.run(["bash", os.path.join(REPO, "scripts", "servers"), "start", state],
                   check=True, stdout=subprocess.DEVNULL)
    out = subprocess.run(["bash", "-c", 'source "$1/servers.env" && env -0', "_", state],
                         check=True, capture_output=True).stdout
    env = {}
    for item in out.split(b"\0"):
        if item.startswith(b"TOLV") and b"=" in item:
            key, value = item.decode().split("=", 1)
            env[key] = value
    return env


def stop_servers(state):
    subprocess.run(["bash", os.path.join(REPO, "scripts", "servers"), "stop", state])


def client_options(env, path):
    """A private option file of the test server's root account, for the mariadb tools."""
    private_file(path, '[client]\nuser=root\npassword="%s"\n' % env["TOLV_TEST_MYSQL_PASSWORD"])
    return path


def server_args(env, options):
    return ["--defaults-file=" + options, "--protocol=TCP", "--host=" + env["TOLV_TEST_MYSQL_HOST"],
            "--port=" + env["TOLV_TEST_MYSQL_PORT"]]


def installation(env, root, database):
    """The three settings files of an installation under `root` whose ERP database is
    `database` on the benchmark's servers; its backup folder is root/backup, uploads go to the
    benchmark's FTP server, overwriting the client's one archive there."""
    backup = os.path.join(root, "backup")
    os.makedirs(backup, exist_ok=True)
    os.makedirs(os.path.join(env["TOLV_TEST_FTP_ROOT"], "web", "monitor", "bancodados"),
                exist_ok=True)
    files = {
        "Config.ini": "[CONEXAO]\r\nCaminho dos dados=%s\r\nBD Padrao=%s\r\n"
                      % (env["TOLV_TEST_MYSQL_HOST"], database),
        "TolvMonitor.ini": "[BANCO]\r\nSENHA=%s\r\nPORTA=%s\r\n"
                           "[FTP]\r\nHOST=%s\r\nUSUARIO=%s\r\nSENHA=%s\r\nPORTA=%s\r\n"
                           "TLS=never\r\n"
                           % (stored_password(env["TOLV_TEST_MYSQL_PASSWORD"]),
                              env["TOLV_TEST_MYSQL_PORT"], env["TOLV_TEST_FTP_HOST"],
                              env["TOLV_TEST_FTP_USER"],
                              stored_password(env["TOLV_TEST_FTP_PASSWORD"]),
                              env["TOLV_TEST_FTP_PORT"]),
        # The external copy goes to the local folder, as on a fresh installation: it fails at
        # once, since the baselines copy nothing either.
        "TolvarenaMon.ini": "[BACKUP]\r\nDESTINO=%s\r\nEXTERNO=%s\r\n"
                            "[FTP]\r\nSOBRESCREVER=1\r\n" % (backup, backup),
    }
    for name, text in files.items():
        private_file(os.path.join(root, name), text)
    return backup


def generate(env, database, sales, handle):
    """The ERP database of `sales` sales; returns the seconds it took."""
    started = time.monotonic()
    subprocess.run([os.path.join(REPO, "tools", "gerar-dados-erp"), "--banco", database,
                    "--vendas", str(sales), "--handle", str(handle), "--substituir"],
                   env=dict(os.environ, **env), check=True, stdout=subprocess.DEVNULL)
    return time.monotonic() - started


def database_mb(env, options, database):
    out = subprocess.run(
        ["mariadb"] + server_args(env, options) +
        ["-N", "-B", "-e", "SELECT SUM(DATA_LENGTH + INDEX_LENGTH) FROM information_schema.TABLES "
                           "WHERE TABLE_SCHEMA = '%s'" % database],
        check=True, capture_output=True).stdout
    return int(out) / 1e6


def median(values):
    return statistics.median(values)

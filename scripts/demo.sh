#!/usr/bin/env bash
# Demo on a fresh Debian 12 machine: installs what is needed, builds the program, starts a local
# FTP server on 127.0.0.1, lays out a temporary program folder (Projekt, the gpg.exe link,
# Settings.ini, a log path and three data files in the list, to be moved into a dated folder
# after the delivery) and a keyring that trusts the public demo key, runs one unattended send on
# Qt's offscreen platform, prints the log, the file the server received and the archive inside it
# (opened with the demo secret key, compared with the moved files), stops the server and ends
# with the program's exit status.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/scripts/lib/local-ftp-server.sh"
. "$top/scripts/lib/demo-key.sh"
build="$top/build-demo"
jobs=$(( $(nproc) < 2 ? $(nproc) : 2 ))

"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$build" -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target Projekt -j"$jobs"

work=$(mktemp -d /tmp/daloma-demo-XXXXXX)
cleanup() {
    stop_local_ftp_server
    for home in "$work/gnupg" "$work/gnupg-recipient"; do
        if [ -d "$home" ]; then
            GNUPGHOME="$home" gpgconf --kill all 2>/dev/null || true
        fi
    done
    rm -rf "$work"
}
trap cleanup EXIT

# The FTP server: a user with a password, writing into a folder of its own, on a free port.
user=daloma
password='Demo-heslo-1'
mkdir -p "$work/ftp" "$work/program" "$work/data" "$work/archiv"
start_local_ftp_server "$work/ftp" "$user" "$password" "$work/ftp-server.log"
port=$ftp_port
echo "FTP server on 127.0.0.1:$port (user $user), serving $work/ftp"

# The program folder: the program, gpg.exe beside it, and its Settings.ini. Passwords are
# stored as their Base64 text on one line.
cp "$build/src/Projekt" "$work/program/Projekt"
ln -s "$(command -v gpg)" "$work/program/gpg.exe"
printf 'Zpráva číslo 1\n' >"$work/data/zpráva.txt"
seq 1 2000 >"$work/data/cisla.csv"
head -c 4096 /dev/urandom >"$work/data/data.bin"
# The settings and the log are Windows-1250 text, as the program keeps them.
cp1250() { printf '%s' "$1" | iconv -f UTF-8 -t WINDOWS-1250; }
log="$work/program/Log.log"
{
    printf '[General]\r\n'
    printf 'FTPServer=127.0.0.1:%s\r\n' "$port"
    printf 'Login=%s\r\n' "$user"
    printf 'Heslo=%s\r\n' "$(printf '%s' "$password" | base64 -w0)"
    printf 'Proxy=0\r\n'
    printf 'UseLog=1\r\nCestaLog=%s\r\nDeleteLog=0\r\n' "$log"
    printf 'FilesMoveTo=2\r\nFilesMoveToDir=%s/\r\n' "$work/archiv"
    printf 'PocetSouboru=3\r\n'
    printf '[Files]\r\n'
    printf 'File0=%s\r\nFile1=%s\r\nFile2=%s\r\n' \
        "$(cp1250 "$work/data/zpráva.txt")" "$work/data/cisla.csv" "$work/data/data.bin"
} >"$work/program/Settings.ini"

# The sending account's keyring: the recipient's public key (here the demo key), trusted
# ultimately so that gpg encrypts for it without a question. The archives go to $work/tmp.
mkdir -m 700 "$work/gnupg" "$work/gnupg-recipient"
mkdir "$work/tmp"
trust_demo_key "$top" "$work/gnupg"

echo "Running: Projekt /auto (offscreen)"
status=0
QT_QPA_PLATFORM=offscreen GNUPGHOME="$work/gnupg" TMPDIR="$work/tmp" \
    timeout 120 "$work/program/Projekt" /auto || status=$?
echo "Projekt ended with exit code $status"
echo "----- $log -----"
if [ -f "$log" ]; then
    # The log is Windows-1250 text with CR LF line ends.
    iconv -f WINDOWS-1250 -t UTF-8 "$log" | tr -d '\r'
else
    echo "(no log written)"
fi
echo "----- files on the FTP server -----"
ls -l "$work/ftp"
for delivered in "$work"/ftp/*.zip.gpg; do
    [ -f "$delivered" ] || continue
    echo "----- $(basename "$delivered") decrypted with the demo secret key -----"
    GNUPGHOME="$work/gnupg-recipient" gpg --batch --quiet --import \
        "$top/tests/fixtures/demo-key/secret.asc"
    GNUPGHOME="$work/gnupg-recipient" gpg --batch --quiet --output "$work/decrypted.zip" \
        --decrypt "$delivered"
    # Entry names are Windows-1250 bytes, as the program stores them: shown in UTF-8 here.
    unzip -l "$work/decrypted.zip" | iconv -f WINDOWS-1250 -t UTF-8
    echo "----- the data files, moved after the delivery -----"
    moved=$(find "$work/archiv" -mindepth 1 -maxdepth 1 -type d)
    ls -l "$moved"
    # Entry names are Windows-1250 bytes; the moved files carry the same names in UTF-8.
    /usr/bin/python3 - "$work/decrypted.zip" "$moved" <<'PY' || status=1
import os, sys, zipfile
archive, folder = sys.argv[1], sys.argv[2]
differs = 0
with zipfile.ZipFile(archive) as z:
    for info in z.infolist():
        name = info.orig_filename.encode("cp437").decode("cp1250")
        same = z.read(info) == open(os.path.join(folder, name), "rb").read()
        differs += not same
        print(f"{name}: the delivered entry {'is identical' if same else 'DIFFERS'}")
sys.exit(1 if differs else 0)
PY
done
echo "Exit status: $status (0 delivered, 1 stopped, 2 delivered but some files not sent or sources left in place)"
exit "$status"

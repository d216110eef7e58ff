#!/usr/bin/env bash
# projektauto-delivers.sh PROGRAM_EXE CHILD_STANDIN_EXE [ARGUMENT]: a whole unattended send run
# of the Windows ProjektAuto.exe (or of a deployed Projekt.exe with the argument /auto, whose
# DLLs, plugins, texts and qt.conf beside it go with it) under wine, as a scheduler starts it: Settings.ini beside it, a stand-in
# gpg.exe (the real GnuPG for Windows is not at hand), the program in a folder with a long Czech
# name, three data files (one with a Czech name) moved after the delivery, and a pyftpdlib server
# on 127.0.0.1 started from this side. Judged from Linux: the exit status, the log line by line,
# the file on the server (the archive that gpg got, byte for byte, which unzip -t and Python's
# zipfile open), gpg started by its short name, and the dated folder of the moved files. Then a
# second run with the server gone ends with status 1 and leaves its source alone.
# WINEPREFIX is the caller's.
set -euo pipefail
program=$1
child_standin=$2
arguments=("${@:3}")
program_name=$(basename "$program")
work=$(mktemp -d)
server_pid=
stop() {
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap stop EXIT

export LC_ALL=C.UTF-8 # so that wine hands the names on to Windows as they are
windows() { winepath -w "$1" 2>/dev/null; }
# Runs the program once; its status in `status`. Under load wine now and then loses a start: a
# run that failed without a byte added to its log is repeated once, and says so
# (scripts/lib/wine-test.sh does the same for the test programs).
run_program() {
    local logged
    logged=$(stat -c %s "$work/Log.log" 2>/dev/null || echo 0)
    status=0
    (cd "$work" && timeout 300 wine "$program_folder/$program_name" "${arguments[@]}") || status=$?
    if [ "$status" -ne 0 ] && [ "$(stat -c %s "$work/Log.log" 2>/dev/null || echo 0)" = "$logged" ]; then
        echo "$program_name ended with status $status without logging anything; once more" >&2
        status=0
        (cd "$work" && timeout 300 wine "$program_folder/$program_name" "${arguments[@]}") ||
            status=$?
    fi
}

program_folder="$work/Odesílání dat programem"
mkdir -p "$program_folder" "$work/data/podsložka" "$work/archiv" "$work/ftp"
if [ -f "$(dirname "$program")/qt.conf" ]; then
    cp -r "$(dirname "$program")/." "$program_folder/"
else
    cp "$program" "$program_folder/"
fi
cp "$child_standin" "$program_folder/gpg.exe" # it encrypts as gpg is asked to
printf 'Řádek jedna\r\nŘádek dva\r\n' >"$work/data/zpráva.txt"
head -c 300000 /dev/urandom >"$work/data/podsložka/náhodná.bin"
yes 'the same line again and again' | head -c 200000 >"$work/data/opakovaná.txt" || true
cp -r "$work/data" "$work/sources" # what the run moves away, kept for the judges

: >"$work/ftp.log"
/usr/bin/python3 -m pyftpdlib -i 127.0.0.1 -p 0 -w -d "$work/ftp" -u tester -P secret \
    2>"$work/ftp.log" &
server_pid=$!
port=
for _ in $(seq 100); do
    port=$(sed -n 's/.*starting FTP server on 127.0.0.1:\([0-9]*\).*/\1/p' "$work/ftp.log")
    [ -n "$port" ] && break
    sleep 0.1
done
[ -n "$port" ] || { echo "pyftpdlib did not start" >&2; cat "$work/ftp.log" >&2; exit 1; }

# Settings.ini in Windows-1250 with CR LF, the paths as the program sees them.
/usr/bin/python3 - "$program_folder/Settings.ini" "$port" "$(windows "$work/Log.log")" \
    "$(windows "$work/archiv")\\" "$(windows "$work/data/zpráva.txt")" \
    "$(windows "$work/data/podsložka/náhodná.bin")" "$(windows "$work/data/opakovaná.txt")" <<'PY'
import sys
settings, port, log, move_to, *files = sys.argv[1:]
lines = ['[General]', f'FTPServer=127.0.0.1:{port}', 'Login=tester', 'Heslo=c2VjcmV0',
         'Proxy=0', 'UseLog=1', f'CestaLog={log}', 'DeleteLog=0', 'FilesMoveTo=2',
         f'FilesMoveToDir={move_to}', f'PocetSouboru={len(files)}', '[Files]']
lines += [f'File{i}={path}' for i, path in enumerate(files)]
with open(settings, 'wb') as f:
    f.write(''.join(line + '\r\n' for line in lines).encode('cp1250'))
PY

run_program
echo "$program_name ${arguments[*]} ended with status $status"
[ "$status" -eq 0 ] || { iconv -f cp1250 -t utf-8 "$work/Log.log" >&2 || true; exit 1; }

/usr/bin/python3 - "$work" "$(windows "$program_folder")" <<'PY'
import os, re, subprocess, sys, zipfile
work, program_folder = sys.argv[1], sys.argv[2]

def linux(path):
    return subprocess.run(['winepath', '-u', path], capture_output=True, text=True,
                          check=True).stdout.strip()

log = open(os.path.join(work, 'Log.log'), 'rb').read().decode('cp1250')
assert log.endswith('\r\n'), repr(log[-40:])
stamp = re.compile(r'^\d{1,2}\.\d{1,2}\.\d{4} \d{1,2}:\d{1,2}:\d{1,2} ')
lines = [stamp.sub('@ ', line) for line in log[:-2].split('\r\n')]

encrypted_line = next(line for line in lines if line.startswith('@ Šifrovaný soubor '))
encrypted_windows, size = re.fullmatch(r'@ Šifrovaný soubor (.*) o velikosti (\d+) bytů',
                                       encrypted_line).groups()
date = re.search(r'(\d{8})\.zip\.gpg$', encrypted_windows).group(1)
encrypted = linux(encrypted_windows)
archive = encrypted[:-len('.gpg')]
archive_size = os.path.getsize(archive)
final = date + '.zip.gpg'
expected = ['-' * 53, '-' * 53, '@ Start ', '@ Kontrola nastavení', '@ Kontrola GNU PG',
            '@ Kontrola seznamu souborů', '@ Zipování souborů...', '@ Zazipováno celkem 3',
            f'@ Zazipováno celkem 3; celková velikost {archive_size} bytů',
            '@ Šifrování souboru...', encrypted_line, '@ Připojování k FTP serveru...',
            '@ Transfer souboru...', '@ Upload ',
            f'@ Ukládání pod dočasným názvem {final}.part, konečný název bude {final}',
            '@ Kontrola výsledku souboru...',
            f'@ Očekávaná velikost {size} bytů; odesláno celkově {size} bytů',
            f'@ Velikost souboru na serveru {size} bytů',
            f'@ Soubor přejmenován na konečný název {final}', '@ Data odeslána v pořádku...',
            '@ Probíhá přesun souborů - 3 souborů', '@ Datové soubory byly přesunuty. ',
            '@ Odeslání dat na FTP server proběhlo v pořádku. Program bude ukončen. \t\t']
assert lines == expected, '\n'.join(['log:'] + lines + ['expected:'] + expected)
print('the log holds every step of the run')

# The server holds what gpg wrote from the archive it got, and nothing else.
assert sorted(os.listdir(os.path.join(work, 'ftp'))) == [final], os.listdir(os.path.join(work, 'ftp'))
delivered = open(os.path.join(work, 'ftp', final), 'rb').read()
assert len(delivered) == int(size)
header = b'encrypted for '
assert delivered.startswith(header), delivered[:40]
key_id, got = delivered[len(header):].split(b'\n', 1)
assert re.fullmatch(rb'[0-9A-F]{8}', key_id), key_id
assert got == open(archive, 'rb').read(), 'the server has the archive that gpg got'
assert delivered == open(encrypted, 'rb').read()
subprocess.run(['unzip', '-tq', archive], check=True)
sources = os.path.join(work, 'sources')
expected_entries = {'zpráva.txt': 'zpráva.txt', 'náhodná.bin': 'podsložka/náhodná.bin',
                    'opakovaná.txt': 'opakovaná.txt'}
with zipfile.ZipFile(archive) as zf:
    names = [info.filename.encode('cp437').decode('cp1250') for info in zf.infolist()]
    assert names == ['zpráva.txt', 'náhodná.bin', 'opakovaná.txt'], names
    for info, name in zip(zf.infolist(), names):
        assert zf.read(info) == open(os.path.join(sources, expected_entries[name]), 'rb').read()
print('the server has the archive that gpg got,', size, 'bytes; its entries are the sources')

# gpg was started by its short name: no letter outside ASCII on its command line's program.
messages = open(os.path.join(os.path.dirname(archive), 'gpg-stderr.txt'), encoding='utf-8').read()
command = re.match(r'command line: "?([^"]*?)"? -r ', messages).group(1)
assert command.isascii() and command.upper().endswith('\\GPG.EXE'), command
assert os.path.samefile(linux(command), linux(program_folder + '\\gpg.exe')), command
assert f'-r {key_id.decode()} -e ' in messages, messages
print('gpg was started as', command)

# The sources are in the dated folder, byte for byte, and gone from where they were.
dated = os.path.join(work, 'archiv', date)
assert sorted(os.listdir(dated)) == sorted(expected_entries), os.listdir(dated)
for name, source in expected_entries.items():
    assert open(os.path.join(dated, name), 'rb').read() == \
        open(os.path.join(sources, source), 'rb').read(), name
    assert not os.path.exists(os.path.join(work, 'data', source)), source
print('the sources were moved to', dated)
PY

# A second run of the day with the server gone: status 1, the log says why, and the file that is
# still listed stays where it is, as it was.
kill "$server_pid"
wait "$server_pid" 2>/dev/null || true
server_pid=
printf 'druhý běh\r\n' >"$work/data/zpráva.txt"
run_program
echo "with the server gone $program_name ended with status $status"
[ "$status" -eq 1 ] || { iconv -f cp1250 -t utf-8 "$work/Log.log" >&2 || true; exit 1; }
/usr/bin/python3 - "$work" <<'PY'
import os, sys
work = sys.argv[1]
log = open(os.path.join(work, 'Log.log'), 'rb').read().decode('cp1250')
last = log[:-2].split('\r\n')[-1]
assert ' Chyba při připojování k FTP serveru: ' in last, last
source = os.path.join(work, 'data', 'zpráva.txt')
assert open(source, 'rb').read() == 'druhý běh\r\n'.encode(), 'the source stays as it was'
print('the run without a server stopped with:', last)
PY

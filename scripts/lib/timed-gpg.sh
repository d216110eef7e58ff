# shellcheck shell=bash
# Sourced by the benchmarks that time gpg apart from the rest of the encryption stage.
#
# write_timed_gpg FOLDER
#   writes FOLDER/gpg.exe: the system's gpg behind a wrapper that notes how long gpg itself took,
#   in nanoseconds, in FOLDER/gpg-nanoseconds (bench_send_run reads it).
write_timed_gpg() {
    rm -f "$1/gpg.exe"
    cat >"$1/gpg.exe" <<WRAPPER
#!/bin/sh
start=\$(date +%s%N)
$(command -v gpg) "\$@"
status=\$?
echo \$((\$(date +%s%N) - start)) >"$1/gpg-nanoseconds"
exit \$status
WRAPPER
    chmod 755 "$1/gpg.exe"
}

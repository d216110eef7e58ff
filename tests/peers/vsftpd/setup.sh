#!/bin/bash
# Set-up for the vsftpd tests (root, idempotent, safe to run from several tests at once): the
# local user ftptest with its password, a PAM service of its own without the shell and
# ftpusers checks of Debian's stock service, and the empty folder vsftpd wants.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
exec 9>/run/lock/sender-vsftpd-setup.lock
flock -w 30 9
if ! id ftptest >/dev/null 2>&1; then
    useradd --system --no-create-home --home-dir / --shell /usr/sbin/nologin ftptest
fi
# vsftpd enters the home folder before local_root: it must exist.
[ "$(getent passwd ftptest | cut -d: -f6)" = / ] || usermod -d / ftptest
echo 'ftptest:secret-vs-1' | chpasswd
cmp -s "$here/pam.d-vsftpd-tests" /etc/pam.d/vsftpd-tests ||
    install -m 0644 "$here/pam.d-vsftpd-tests" /etc/pam.d/vsftpd-tests
mkdir -p /var/run/vsftpd/empty

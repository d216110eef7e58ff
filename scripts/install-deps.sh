#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test, benchmark and run its demo.
# Idempotent: apt-get runs (with one `apt-get update`) only when a package is missing.
set -euo pipefail

packages=(
    cmake g++ make git                   # build
    libgtest-dev time                    # the tests; /usr/bin/time for the benchmark scripts
    qt6-base-dev libgl-dev               # the program's windows
    qt6-translations-l10n                # Qt's own texts (Ano, Ne, file dialogs) in Czech
    fonts-dejavu-core                    # fonts for the offscreen platform
    clang-format                         # the format check
    clang libclang-rt-14-dev             # the fuzz targets (libFuzzer) in the short fuzzing run
    python3 python3-pyftpdlib            # the FTP server that tests and the demo run on 127.0.0.1
    libssl-dev openssl                   # FTPS (OpenSSL 3); openssl reads a server's fingerprint
    python3-openssl python3-cryptography # pyftpdlib's TLS handler; the FTPS tests' certificates
    vsftpd                               # the second FTP server of the client's tests
    lftp                                 # the real client that proves the tests' FTP proxy
    ftp-proxy                            # a real proxy of the user@host style for the delivery tests
    gnupg                                # gpg.exe
    unzip 7zip                           # archive readers that judge our archives
    faketime                             # a clock that crosses midnight in the end-to-end tests
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"

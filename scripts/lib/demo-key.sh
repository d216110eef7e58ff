# shellcheck shell=bash
# Sourced by the scripts that encrypt for the demo recipient kept in tests/fixtures/demo-key.
#
# trust_demo_key TOP GNUPGHOME
#   imports the demo public key into the keyring at GNUPGHOME (an existing folder) with
#   ultimate owner trust, so that gpg encrypts for it without a question.
trust_demo_key() {
    local key="$1/tests/fixtures/demo-key"
    GNUPGHOME="$2" gpg --batch --quiet --import "$key/public.asc"
    echo "$(cat "$key/fingerprint"):6:" | GNUPGHOME="$2" gpg --quiet --import-ownertrust 2>/dev/null
    GNUPGHOME="$2" gpg --quiet --check-trustdb 2>/dev/null
}

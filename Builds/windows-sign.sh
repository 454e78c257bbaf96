#!/usr/bin/env bash
# Signs Windows files of a cross-build in place with Authenticode (SHA-256),
# using the code-signing certificate that the environment names:
#   TAMSEL_SIGNING_CERTIFICATE=cert.p12 TAMSEL_SIGNING_PASSWORD_FILE=password.txt \
#       Builds/windows-sign.sh <cross-build folder> FILE...
# osslsigncode reads the password from its file itself, so that it appears on
# no command line and in no file of the build.
set -euo pipefail
# shellcheck source=Builds/common.sh
source "$(dirname "$0")/common.sh"
: "${TAMSEL_SIGNING_CERTIFICATE:?names the PKCS#12 file of the code-signing certificate}"
: "${TAMSEL_SIGNING_PASSWORD_FILE:?names the file that holds the certificate password}"
build=${1:?usage: $0 <cross-build folder> FILE...}
shift
load_identity "$build"
for file in "$@"; do
    osslsigncode sign -pkcs12 "$TAMSEL_SIGNING_CERTIFICATE" -readpass "$TAMSEL_SIGNING_PASSWORD_FILE" \
        -h sha256 -n "$TAMSEL_PRODUCT_NAME" -i "$TAMSEL_COMPANY_WEBSITE" \
        -in "$file" -out "$file.signed" >/dev/null
    mv "$file.signed" "$file"
done

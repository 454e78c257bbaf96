#!/usr/bin/env bash
# The Windows deliverables: cross-builds them with the Windows test programs
# in build-windows/ (./build-windows.sh --tests), signed with a throw-away
# certificate made here, and runs those tests, the programs under Wine in
# prefixes of their own inside build-windows/:
#   tests/windows/stage.sh <main build folder>
# The main build folder is the Linux build that the outputs are compared with.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
main_build=$(cd "${1:?usage: $0 <main build folder>}" && pwd)
cross="$root/build-windows"

# The certificate, its key and its password live outside the build folder
# and go when the stage ends.
signing=$(mktemp -d)
trap 'rm -rf "$signing"' EXIT
(
    umask 077
    openssl rand -hex 16 > "$signing/password"
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=TAMSEL test signing" \
        -keyout "$signing/key.pem" -out "$signing/certificate.pem" 2>/dev/null
    openssl pkcs12 -export -inkey "$signing/key.pem" -in "$signing/certificate.pem" \
        -passout "file:$signing/password" -out "$signing/certificate.p12"
)
export TAMSEL_SIGNING_CERTIFICATE="$signing/certificate.p12"
export TAMSEL_SIGNING_PASSWORD_FILE="$signing/password"
export TAMSEL_SIGNING_CA="$signing/certificate.pem"

"$root/build-windows.sh" --tests
export TAMSEL_LINUX_BUILD="$main_build"
xvfb-run -a "$here/run-tests.sh" "$cross" -j"$(nproc)"

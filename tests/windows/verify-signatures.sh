#!/usr/bin/env bash
# Verifies the Authenticode signature of every module and program of the
# Windows release and of its installer, against the certificate that
# TAMSEL_SIGNING_CA names (PEM); skipped (77) when the build was not signed
# by a certificate of the test's own:
#   tests/windows/verify-signatures.sh <cross-build folder>
set -euo pipefail
# shellcheck source=Builds/common.sh
source "$(dirname "$0")/../../Builds/common.sh"
build=$(cd "${1:?usage: $0 <cross-build folder>}" && pwd)
[ -n "${TAMSEL_SIGNING_CA:-}" ] || { echo "no TAMSEL_SIGNING_CA: nothing to verify"; exit 77; }
load_identity "$build"
name=$TAMSEL_PRODUCT_NAME
dist="$build/dist"
status=0
for file in "$dist/$name.vst3/Contents/x86_64-win/$name.vst3" "$dist/$name.aaxplugin/Contents/x64/$name.aaxdll" \
            "$dist/$name.exe" "$dist/tamsel-render.exe" "$dist/$name-$TAMSEL_VERSION-win64-setup.exe"; do
    if ! output=$(osslsigncode verify -CAfile "$TAMSEL_SIGNING_CA" -in "$file" 2>&1); then
        echo "$file: the signature does not verify"
        echo "$output"
        status=1
    elif ! grep -Eq "Message digest algorithm *: SHA256" <<<"$output"; then
        echo "$file: not signed with SHA-256"
        status=1
    fi
done
# The zip holds the signed files themselves.
unzipped=$(mktemp -d)
trap 'rm -rf "$unzipped"' EXIT
(cd "$unzipped" && cmake -E tar xf "$dist/$name-$TAMSEL_VERSION-win64.zip")
cmp -s "$unzipped/$name.exe" "$dist/$name.exe" || { echo "the zip's $name.exe is not the signed one"; status=1; }
exit $status

#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Idempotent: when all are present it
# does nothing, and it runs 'apt-get update' only when something is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ ccache lld pkg-config
  libicu-dev libboost-dev libboost-context-dev libssl-dev libcrypt-dev uuid-dev zlib1g-dev
  libsqlite3-dev sqlite3 libxerces-c-dev libxalan-c-dev libhunspell-dev hunspell-en-us libiodbc2-dev
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev libroaring-dev
  python3  # writes the command declaration table at build time
  libfontconfig-dev  # classic font numbers and names; the fonts of the drawing layer
  fonts-dejavu-core  # the font files the font tests match against
  libpng-dev libjpeg62-turbo-dev  # the PNG and JPEG picture codecs
  lua5.4  # the interpreter's benchmarks run the same programs in Lua and Python for comparison
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing packages: ${missing[*]}" >&2
  echo "install-deps: run 'sudo $0' (or install them with apt-get) and try again" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"

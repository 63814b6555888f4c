#!/usr/bin/env bash
# Installs the Debian 12 packages a command needs.  Quick when they are all
# there: apt is only called for missing packages.
#
#   scripts/setup.sh          what the build and the bundled examples need
#                             (scripts/run-example.sh)
#   scripts/setup.sh --tests  that and what the test suite needs: GoogleTest,
#                             the servers and programs the tests start, the
#                             programs whose output they compare with
#                             (scripts/test.sh)
#
# When another program holds the package manager (an unattended upgrade
# does in a fresh machine's first hour), apt waits for it, up to ten
# minutes, and a line says so.
set -euo pipefail

# The compilers and the libraries whose headers the build reads, the sound
# libraries it links beside the programs (under the names scripts load), the
# fonts of the forms example and what run-example.sh uses to find a display.
build_packages=(
  g++ cmake ninja-build ccache pkg-config
  libglib2.0-dev libexpat1-dev libcurl4-openssl-dev libsimdjson-dev libpcre2-dev libssl-dev
  libzip-dev libdeflate-dev libpsl-dev publicsuffix
  libgtk2.0-dev libgif-dev libgsf-1-dev libharfbuzz-dev libzint-dev
  portaudio19-dev libsndfile1-dev libmpg123-dev libsoundtouch1
  libsqlite3-dev libpq-dev libmariadb-dev firebird-dev freetds-dev
  fonts-dejavu-core xdotool
)

# GoogleTest and the linker of the sanitizer builds; the servers the tests
# start (databases, mail, web, printing); the display tests' X server, window
# manager and tools; the libraries the machine opens when a script asks
# (sound, hyphenation, Firebird and FreeTDS clients); the programs and Python
# modules whose results the tests compare with ours; strace, whose fault
# injection kills the DBF tests' programs at chosen writes; fonts other than
# DejaVu that a report names; clang for the fuzz targets (scripts/fuzz.sh).
test_packages=(
  libgtest-dev googletest lld clang-14 libclang-rt-14-dev
  libxml2-utils locales
  python3 python3-pyftpdlib python3-openssl openssl
  python3-aiosmtpd dovecot-imapd dovecot-pop3d socat lighttpd
  zip unzip strace
  xvfb xauth xclip imagemagick openbox x11-xkb-utils libxkbcommon-dev xkb-data
  python3-dbf python3-dbfread libdbd-xbase-perl shapelib libshp2 libxbase64-bin libxbase64-dev
  python3-pil python3-cairo poppler-utils libharfbuzz-subset0
  python3-openpyxl python3-odf python3-matplotlib python3-xlrd python3-xlwt gnumeric
  libzxing-dev zint
  libportaudio2 libsndfile1 libmpg123-0 libsoundtouch-dev sox lame mpg123
  sqlite3 postgresql postgresql-client python3-psycopg2
  libmariadb3 mariadb-server mariadb-client
  libfbclient2 firebird3.0-server-core firebird3.0-server firebird3.0-utils
  libsybdb5
  cups-daemon cups-client python3-reportlab fonts-urw-base35 fonts-lato
  libhyphen0 hyphen-ru hyphen-en-us
)

packages=("${build_packages[@]}")
case "${1:-}" in
  "") ;;
  --tests) packages+=("${test_packages[@]}") ;;
  *) echo "setup: unknown option $1 (scripts/setup.sh [--tests])" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
((${#missing[@]})) || exit 0

SUDO=()
if [ "$(id -u)" -ne 0 ]; then SUDO=(sudo); fi
apt_get() { "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "$@"; }

# How long apt waits for another program's lock, in seconds.
lock_wait=600
# Says once which program holds a lock of the package manager, if one does.
said_waiting=0
say_waiting() {
  ((said_waiting)) && return 0
  local holder
  holder="$("${SUDO[@]}" lslocks -n -o PATH,COMMAND,PID 2>/dev/null |
    awk '$1 ~ "^/var/lib/(dpkg/lock(-frontend)?|apt/lists/lock)$" { print $2 " (process " $3 ")"; exit }')" || true
  if [ -n "$holder" ]; then
    echo "setup: the package manager is in use by $holder; waiting for it (up to $((lock_wait / 60)) minutes)"
    said_waiting=1
  fi
}

echo "setup: installing ${missing[*]}"
# apt's own time-out covers the locks of dpkg but not the one of the package
# lists, which another program's update holds: the update is tried again
# until that one is done.
deadline=$((SECONDS + lock_wait))
while true; do
  say_waiting
  if errors="$(apt_get -qq -o DPkg::Lock::Timeout="$lock_wait" update 2>&1 >/dev/null)"; then
    [ -z "$errors" ] || printf '%s\n' "$errors" >&2
    break
  fi
  if ! grep -q "Could not get lock" <<<"$errors" || ((SECONDS >= deadline)); then
    printf '%s\n' "$errors" >&2
    exit 100
  fi
  sleep 5
done
say_waiting
apt_get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout="$lock_wait" "${missing[@]}"

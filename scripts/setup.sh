#!/usr/bin/env bash
# Installs what building and testing the machine need (Debian 12).  Quick when
# everything is already there: apt is only called for missing packages.
set -euo pipefail

packages=(
  g++ cmake ninja-build ccache pkg-config
  libgtest-dev googletest
  libglib2.0-dev libexpat1-dev libcurl4-openssl-dev libsimdjson-dev libpcre2-dev libxml2-utils
  python3 python3-pyftpdlib python3-openssl openssl libssl-dev
  python3-aiosmtpd dovecot-imapd dovecot-pop3d socat lighttpd
  clang-14 libclang-rt-14-dev lld
  libzip-dev libdeflate-dev zip unzip
  libgtk2.0-dev fonts-dejavu-core xvfb xauth xdotool xclip imagemagick openbox
  python3-dbf python3-dbfread libdbd-xbase-perl shapelib libshp2 libxbase64-bin libxbase64-dev
  python3-pil python3-cairo libgif-dev poppler-utils libharfbuzz-dev libharfbuzz-subset0
  python3-openpyxl python3-odf python3-matplotlib libgsf-1-dev python3-xlrd python3-xlwt gnumeric
  libzxing-dev libzint-dev zint
  libportaudio2 portaudio19-dev libsndfile1 libsndfile1-dev libmpg123-0 libmpg123-dev libsoundtouch1 libsoundtouch-dev
  sox lame mpg123
  locales
  libsqlite3-dev sqlite3 libpq-dev postgresql postgresql-client python3-psycopg2
  libmariadb-dev libmariadb3 mariadb-server mariadb-client
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-server firebird3.0-utils
  freetds-dev libsybdb5
  cups-daemon cups-client python3-reportlab
  libhyphen0 hyphen-ru hyphen-en-us
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Installing: ${missing[*]}"
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

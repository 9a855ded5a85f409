#!/usr/bin/env bash
# Installs every Debian 12 package that building, testing and running Quellbox needs.
set -euo pipefail
PACKAGES=(
  cmake g++ make pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev libseccomp-dev
  zlib1g-dev libdeflate-dev libjpeg-dev libssl-dev libcurl4-openssl-dev
  qt6-base-dev qt6-multimedia-dev fonts-dejavu-core
  dovecot-core dovecot-pop3d python3 python3-aiosmtpd tinyproxy-bin curl
  qt6-qpa-plugins xvfb xauth xdotool desktop-file-utils
  qtkeychain-qt6-dev libsecret-1-0 gnome-keyring dbus-daemon libsecret-tools libglib2.0-dev
  locales libc-l10n
)
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

#!/usr/bin/env bash
# setup-debian.sh - installs what Pellimor needs to build and test on Debian 12.
set -euo pipefail
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

PACKAGES=(
    build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
    libcurl4-openssl-dev libssl-dev libasound2-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    openssl ca-certificates xdg-utils tzdata
    nginx-light vsftpd dovecot-pop3d python3 python3-aiosmtpd python3-pyftpdlib
    qt6-base-dev qt6-qpa-plugins libgl-dev libx11-dev fonts-liberation2
    xvfb xauth openbox trayer xdotool x11-utils wmctrl dbus-daemon at-spi2-core python3-pyatspi
)
# With --bench, also what bench/report measures the engine against.
if [ "${1:-}" = "--bench" ]; then
    PACKAGES+=(prometheus-blackbox-exporter monitoring-plugins-basic)
fi

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    $SUDO apt-get update -qq
    # The tests start the servers they need; the packages' own services are not started here.
    own_policy=""
    if [ ! -e /usr/sbin/policy-rc.d ]; then
        printf '#!/bin/sh\nexit 101\n' | $SUDO tee /usr/sbin/policy-rc.d >/dev/null
        $SUDO chmod +x /usr/sbin/policy-rc.d
        own_policy=1
    fi
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
    [ -z "$own_policy" ] || $SUDO rm -f /usr/sbin/policy-rc.d
fi

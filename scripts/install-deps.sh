#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Vorlix need.
set -euo pipefail
cd "$(dirname "$0")/.."
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends \
  $(grep -v '^#' scripts/debian-packages.txt | tr '\n' ' ')

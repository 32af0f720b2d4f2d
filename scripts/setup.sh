#!/bin/sh
# Installs the Debian packages the build needs, only those that are missing.
set -e
PACKAGES="cmake ninja-build g++ pkg-config \
  libbullet-dev libsdl2-dev libsqlite3-dev libglm-dev nlohmann-json3-dev libstb-dev \
  libepoxy-dev libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri fonts-dejavu-core \
  libgtest-dev libgmock-dev libbenchmark-dev \
  libfreetype-dev libpng-dev clang libclang-rt-14-dev"
missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
if [ -n "$missing" ]; then
  echo "installing:$missing"
  SUDO=""
  if [ "$(id -u)" != "0" ]; then SUDO="sudo"; fi
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
fi

#!/usr/bin/env bash
# Installs what the build and the tests need beyond a machine's compiler, CMake, GoogleTest and Google Benchmark.
set -euo pipefail
packages=()
command -v rsvg-convert >/dev/null 2>&1 || packages+=(librsvg2-bin)
if ((${#packages[@]})); then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo=sudo; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${packages[@]}"
fi

#!/bin/sh
# Installs what is needed, builds, and starts the application.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build
exec build/BrivelGateway/BrivelGateway "$@"

#!/bin/sh
# Installs what is needed, builds, and runs the whole test suite.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DBRIVEL_WARNINGS_AS_ERRORS=ON
cmake --build build
cd build
exec ctest --output-on-failure --parallel "$(nproc)" --timeout 600

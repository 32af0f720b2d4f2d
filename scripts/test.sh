#!/bin/sh
# Installs what the build needs, builds with AddressSanitizer and UndefinedBehaviorSanitizer, runs every test,
# then runs each fuzz target for a short while (MINIGAMES_FUZZ_SECONDS, default 30; 0 skips them).
set -e
cd "$(dirname "$0")/.."
./scripts/setup.sh
BUILD=${MINIGAMES_BUILD_DIR:-build-test}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMINIGAMES_SANITIZE=ON -DMINIGAMES_BENCH=OFF
cmake --build "$BUILD" --parallel "$(nproc)"
# The tests' ASAN_OPTIONS come from the build (MINIGAMES_TEST_ENV_MODIFICATION in CMakeLists.txt).
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd "$BUILD" && ctest --output-on-failure --parallel "$(nproc)" --timeout 600)
if [ "${MINIGAMES_FUZZ_SECONDS:-30}" != 0 ]; then
  ./scripts/fuzz.sh "${MINIGAMES_FUZZ_SECONDS:-30}"
fi

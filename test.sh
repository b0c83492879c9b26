#!/usr/bin/env bash
# Sets up, builds and runs every test: the normal build, then the sanitizer build.
# GS_SKIP_ASAN=1 skips the sanitizer pass, GS_SKIP_FUZZ=1 the fuzz seed run, GS_SKIP_WEB=1 the
# browser version, GS_SKIP_FIREFOX=1 only its run in the second browser (for a quick local run).
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh
# Every include stays inside the allowed edges of docs/architecture.md.
bash scripts/check-includes.sh
# Every C++ file is laid out as .clang-format says.
bash scripts/check-format.sh
# The committed models are what their generator makes, and each passes the glTF validator.
bash scripts/check-models.sh
# The committed scenes are what tools/scenegen makes from the generators and the level files.
bash scripts/check-scenes.sh
jobs=$(nproc)
cmake --preset debug >/dev/null
cmake --build --preset debug -j "$jobs"
ctest --preset debug -j "$jobs"
# The browser version (docs/web.md): one release wasm build; its headless demo under node must
# print the native demo's whole output byte for byte; the page tests in headless chromium.
if [ "${GS_SKIP_WEB:-0}" != "1" ]; then
  GS_JOBS="$jobs" bash scripts/web-build.sh
  bash tools/web/demo_compare.sh build/debug/app/gearshift build/web/app/gearshift.js
  # The page's fonts, cut down to what the game draws, still draw every text of every scene.
  GS_FONT_DIR=build/web/fonts/flat build/debug/tests/test_platform_gl --gtest_filter='SceneTextGlyphs.*' --gtest_brief=1
  node tools/web/page_test.mjs build/web/page
  # The same page in a second browser (Firefox ESR over WebDriver BiDi); GS_SKIP_FIREFOX=1 skips it.
  if [ "${GS_SKIP_FIREFOX:-0}" != "1" ]; then
    node tools/web/page_test_firefox.mjs build/web/page
  fi
fi
if [ "${GS_SKIP_ASAN:-0}" != "1" ]; then
  cmake --preset asan >/dev/null
  cmake --build --preset asan -j "$jobs"
  ASAN_OPTIONS=abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --preset asan -j "$jobs"
fi
# The fuzz targets over their checked-in seed corpora (seconds once built; clang 14).
# GS_SKIP_FUZZ=1 skips them.
if [ "${GS_SKIP_FUZZ:-0}" != "1" ]; then
  bash fuzz/run-seeds.sh
fi

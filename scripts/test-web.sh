#!/usr/bin/env bash
# Builds and tests the web page: the viewer's core and its suites compiled with Emscripten and run
# under node through ctest, the site, then the page itself in headless Chromium (puppeteer-core)
# against the sample disc image and the web fixtures, with the native command line's PNG files as
# the expected pictures. Run after the native build (NATIVE_BUILD, default build).
#   scripts/test-web.sh          (WEB_JOBS: parallel jobs, default 2)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
export CCACHE_BASEDIR="$root"
export NODE_PATH=/usr/share/nodejs
native=${NATIVE_BUILD:-build}
web=${BUILD_DIR:-build-web}
jobs=${WEB_JOBS:-2}

echo "== the web page's core and its suites under node"
BUILD_DIR="$web" bash scripts/build-web.sh "$web/site" >/dev/null
cmake --build "$web" -j "$jobs"
(cd "$web" && ctest --output-on-failure --timeout 600 -j "$jobs")

echo "== the web page in headless Chromium"
cmake --build "$native" --target lanternfish-cli make-sample make-web-fixtures -j "$jobs"
fixtures="$web/page-fixtures"
rm -rf "$fixtures"
mkdir -p "$fixtures"
"$native/tools/make-sample" "$fixtures/sample" >/dev/null
"$native/tests/web/make-web-fixtures" "$fixtures"
SITE="$web/site" FIXTURES="$fixtures" CLI="$native/lanternfish/cli/lanternfish-cli" \
  SCREENSHOT="$web/web-page.png" node --test --test-concurrency=1 tests/web/page.test.mjs

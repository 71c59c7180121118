#!/usr/bin/env bash
# Builds the web page and serves it at http://127.0.0.1:8080/ (the loopback address only, so
# nothing on the network reaches it). The page's worker needs HTTP: it does not load from file://.
#   scripts/serve-web.sh [PORT]
set -euo pipefail
cd "$(dirname "$0")/.."
port=${1:-8080}
bash scripts/build-web.sh web-site
echo "Open http://127.0.0.1:$port/ in a browser (Ctrl-C stops the server)."
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory web-site

#!/usr/bin/env bash
# The web page with a real screen reader, by hand (not part of CI: it needs a desktop's worth of
# packages and takes half a minute): Orca, Chromium and a window manager on a virtual X display,
# in a D-Bus session with the accessibility bus. Installs what is missing (as root on Debian 12).
#
#   frontends/web/test/screen_reader.sh WEB_DIR ZURG
#
# WEB_DIR is the built page (build-web/web), ZURG the desktop build (for the articles' text).
# Orca's whole log is left in $ZURG_A11Y_OUT (default /tmp/zurg-a11y).
set -euo pipefail
web=$(cd "$1" && pwd)
zurg=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
here=$(cd "$(dirname "$0")" && pwd)
out=${ZURG_A11Y_OUT:-/tmp/zurg-a11y}
export DEBIAN_FRONTEND=noninteractive

packages=(orca openbox xvfb xdotool chromium at-spi2-core python3-pyatspi dbus-x11)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

rm -rf "$out" && mkdir -p "$out/home"
"$zurg" --export "$out/text" >/dev/null
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1000x24 >"$out/xvfb.log" 2>&1 &
xvfb=$!
port=$((20000 + RANDOM % 20000))
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$web" >"$out/http.log" 2>&1 &
http=$!
trap 'kill $http $xvfb 2>/dev/null || true' EXIT
sleep 1
status=0
DISPLAY=$display HOME=$out/home dbus-run-session -- bash -c '
  out=$1 port=$2 here=$3
  /usr/libexec/at-spi-bus-launcher --launch-immediately >"$out/bus.log" 2>&1 &
  openbox >"$out/openbox.log" 2>&1 &
  sleep 1
  orca --replace --debug-file "$out/orca.log" >"$out/orca.out" 2>&1 &
  orca=$!
  sleep 3
  chromium --no-sandbox --force-renderer-accessibility --user-data-dir="$out/profile" --no-first-run \
    --disable-gpu --window-size=1280,1000 --app="http://127.0.0.1:$port/" >"$out/chromium.log" 2>&1 &
  browser=$!
  /usr/bin/python3 "$here/screen_reader.py" drive
  kill $orca  # Orca writes its log out as it ends
  wait $orca 2>/dev/null || true
  kill $browser %2 %1 2>/dev/null || true
  /usr/bin/python3 "$here/screen_reader.py" check "$out/orca.log" "$out/text"
' _ "$out" "$port" "$here" || status=$?
echo "screen reader: Orca's log is $out/orca.log"
exit $status

#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks it as a desktop
# would meet it: the files in their freedesktop places, the menu entry and
# the AppStream data valid, the program finding its data under the prefix,
# and the installed program starting headless without crashing.
# Usage: test_install.sh <build folder> <install_probe>
set -uo pipefail

build=$1
probe=$2
id=org.quillfen.Quillfen
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
ok() { echo "ok   $*"; }

# Outside the build tree: a program under the build folder takes its data
# from the source tree instead.
prefix=$(mktemp -d /tmp/quillfen-install.XXXXXX)
home=$(mktemp -d /tmp/quillfen-home.XXXXXX)
trap 'rm -rf "$prefix" "$home"' EXIT

if ! cmake --install "$build" --prefix "$prefix" > "$home/install.log" 2>&1; then
  cat "$home/install.log"
  echo "FAIL cmake --install"
  exit 1
fi
ok "cmake --install --prefix $prefix"

for f in bin/quillfen share/applications/$id.desktop share/icons/hicolor/scalable/apps/$id.svg \
         share/metainfo/$id.metainfo.xml share/doc/quillfen/COPYING.adwaita-icon-theme \
         share/doc/quillfen/COPYING.fonts-bebas-neue; do
  if [ -e "$prefix/$f" ]; then ok "$f"; else fail "$f is missing"; fi
done
if [ -d "$prefix/share/quillfen/Languages" ]; then ok "share/quillfen/Languages"; else fail "no Languages folder"; fi
[ -x "$prefix/bin/quillfen" ] || fail "bin/quillfen is not executable"

desktop=$prefix/share/applications/$id.desktop
if desktop-file-validate "$desktop"; then ok "desktop-file-validate"; else fail "desktop-file-validate"; fi
grep -qx "Categories=Graphics;Photography;Utility;" "$desktop" || fail "menu categories"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -e "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "the entry's icon $icon is not installed"
exe=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$prefix/bin/$exe" ] || fail "the entry starts $exe, which is not installed"

metainfo=$prefix/share/metainfo/$id.metainfo.xml
if command -v appstreamcli > /dev/null; then
  if appstreamcli validate --no-net "$metainfo"; then ok "appstreamcli validate"; else fail "appstreamcli validate"; fi
else
  echo "skip appstreamcli is not installed"
fi
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "metainfo launchable"
grep -q '@' "$metainfo" && fail "metainfo has unfilled @VALUES@"

# Everything the program touches lives in the temporary home.
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
       XDG_STATE_HOME=$home/.local/state XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen

cp "$probe" "$prefix/bin/install_probe"
if "$prefix/bin/install_probe" "$prefix"; then ok "installed paths and resources"; else fail "installed paths and resources"; fi
rm -f "$prefix/bin/install_probe"

# The program may exit at once or keep its window open: both are fine, a
# crash is not.
"$prefix/bin/quillfen" > "$home/run.log" 2>&1 &
pid=$!
running=1
for _ in $(seq 30); do
  sleep 0.1
  if ! kill -0 "$pid" 2> /dev/null; then running=0; break; fi
done
if [ $running -eq 1 ]; then
  kill "$pid"
  wait "$pid" 2> /dev/null
  ok "quillfen still running after 3 s (stopped)"
else
  wait "$pid"
  rc=$?
  if [ $rc -eq 0 ]; then ok "quillfen exited with 0"; else fail "quillfen exited with $rc"; fi
fi
cat "$home/run.log"
if grep -E "Failed to load resource|Failed to add font|Could not load the Qt platform plugin" "$home/run.log"; then
  fail "the program missed a resource"
fi

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all install checks passed"

#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  # The linker the build prefers (cmake/QuillfenBuildSpeed.cmake); without
  # it the build links with gold, more slowly.
  lld
  qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins qt6-l10n-tools
  qt6-svg-dev qt6-multimedia-dev
  # Sound notifications: Qt 6.4 plays through GStreamer by default on Linux
  # (its ffmpeg backend is a preview that crashes without a sound server).
  # -base brings playback, Ogg and Vorbis; -good brings FLAC, MP3 (mpg123),
  # WAV and the PulseAudio/PipeWire sink. The desktop session provides the
  # sound server; without one, sounds end silently.
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  libgl-dev libvulkan-dev libxkbcommon-dev
  libjpeg62-turbo-dev libheif-dev libheif-examples libraw-dev libexiv2-dev
  libopenjp2-7-dev
  libsqlite3-dev zlib1g-dev libzip-dev libsodium-dev
  libxlsxwriter-dev libgsf-1-dev
  libbenchmark-dev
  xvfb xauth dbus imagemagick
  python3 python3-openpyxl python3-xlrd
  fonts-liberation2 fonts-bebas-neue
  desktop-file-utils appstream
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
export DEBIAN_FRONTEND=noninteractive

# Another program may be using the package manager, say the system's own
# updates right after boot. Wait for it (up to QF_APT_WAIT seconds) instead
# of failing with "Could not get lock": apt itself waits for dpkg's lock;
# the lock of the package lists it does not wait for, so that is tried again.
wait_seconds=${QF_APT_WAIT:-900}
apt_get() {
  local errors started=$SECONDS told=
  errors=$(mktemp)
  while ! $SUDO apt-get -o DPkg::Lock::Timeout="$wait_seconds" "$@" 2>"$errors"; do
    if ! grep -q "Could not get lock" "$errors" || ((SECONDS - started >= wait_seconds)); then
      cat "$errors" >&2
      rm -f "$errors"
      return 1
    fi
    if [ -z "$told" ]; then
      echo "Another program is using the package manager; waiting for it..." >&2
      told=1
    fi
    sleep 5
  done
  cat "$errors" >&2
  rm -f "$errors"
}

apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

#!/usr/bin/env bash
# Installs the Debian packages the game needs to build and test, only those that are missing.
# Works as root or through sudo.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkg-config clang-format
  libbullet-dev nlohmann-json3-dev libglm-dev libtinygltf-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # models; the glTF validator that scripts/check-models.sh runs comes from npm (gltf-validator)
  # window, renderer and sound output; offscreen rendering through EGL on Mesa
  libsdl2-dev libopenal-dev libstb-dev libegl-dev libgl-dev libgles-dev
  libegl-mesa0 libgl1-mesa-dri fonts-dejavu-core xvfb
  # interface: the display face for titles and the icon font
  fonts-bebas-neue fonts-material-design-icons-iconfont
)
# Extra package sets, asked for by name: scripts/setup.sh fuzz, scripts/setup.sh web
for extra in "$@"; do
  case "$extra" in
    fuzz) PACKAGES+=(clang-14 libclang-rt-14-dev) ;;
    # The browser build (docs/web.md): the wasm toolchain and the modules its tools load,
    # dpkg-dev to unpack Bullet's source package, fonttools to cut the page's fonts, Pillow to
    # draw its icons, chromium and firefox-esr for the page's tests.
    web) PACKAGES+=(emscripten node-acorn nodejs dpkg-dev python3-fonttools python3-pil chromium firefox-esr) ;;
    *) echo "setup: unknown extra '$extra'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO="sudo"; else
    echo "setup: these packages are missing and I am not root: ${missing[*]}" >&2; exit 1
  fi
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Stages what the browser build needs under build/web-deps: Bullet's three core libraries
# built for WebAssembly from Debian's own source package (the version the desktop links;
# nothing vendored), and the header-only libraries of this system (JSON, glm, stb, tinygltf).
# Needs scripts/setup.sh web first.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD/build/web-deps"
prefix="$root/bullet"
mkdir -p "$root/include"
for h in nlohmann glm stb tiny_gltf.h; do ln -sfn "/usr/include/$h" "$root/include/$h"; done
[ -f "$prefix/lib/libBulletDynamics.a" ] && exit 0
mkdir -p "$root/apt/lists/partial" "$root/apt/cache/archives/partial" "$root/src"
export NODE_PATH=/usr/share/nodejs

# A private sources list: the system's own archives, with source lines added.
list="$root/apt/sources.list"
: >"$list"
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  grep -E '^deb ' "$f" | grep -v 'cloud.google\|nodesource' | sed 's/^deb /deb-src /' >>"$list" || true
done
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  awk '/^URIs:/{u=$2} /^Suites:/{$1="";s=$0} /^Components:/{$1="";c=$0; print "deb-src " u s c}' "$f" >>"$list"
done
apt_opts=(-o Dir::Etc::SourceList="$list" -o Dir::Etc::SourceParts=/dev/null
          -o Dir::State::Lists="$root/apt/lists" -o Dir::Cache="$root/apt/cache" -o Debug::NoLocking=1)
version=$(dpkg-query -W -f='${source:Version}' libbullet-dev 2>/dev/null || true)
if ! ls -d "$root"/src/bullet-*/ >/dev/null 2>&1; then
  apt-get "${apt_opts[@]}" -qq update >&2
  (cd "$root/src" && apt-get "${apt_opts[@]}" -qq source --download-only "bullet${version:+=$version}" >&2 &&
     dpkg-source -x --no-check ./bullet_*.dsc >&2)
fi
src=$(ls -d "$root"/src/bullet-*/ | head -1)
emcmake cmake -S "$src" -B "$root/bullet-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DUSE_DOUBLE_PRECISION=OFF \
  -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_EXTRAS=OFF \
  -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DINSTALL_LIBS=ON -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF \
  -DCMAKE_CXX_FLAGS="-fwasm-exceptions" >&2
cmake --build "$root/bullet-build" -j "${GS_JOBS:-4}" --target LinearMath BulletCollision BulletDynamics >&2
mkdir -p "$prefix/lib" "$prefix/include/bullet"
find "$root/bullet-build" -name 'lib*.a' \( -name 'libLinearMath.a' -o -name 'libBulletCollision.a' -o -name 'libBulletDynamics.a' \) \
  -exec cp {} "$prefix/lib/" \;
(cd "$src/src" && find . -name '*.h' -exec cp --parents {} "$prefix/include/bullet/" \;)

# Shared set-up for scripts/run and scripts/test: installs what is missing,
# builds the interface and the native code. Safe to run again and again.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${NOLT_BUILD_DIR:-$ROOT/build}"

NOLT_PACKAGES=(
  g++ cmake ninja-build pkg-config git ca-certificates
  libsoup-3.0-dev glib-networking libcurl4-openssl-dev nlohmann-json3-dev libtomlplusplus-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  libgtk-4-dev libwebkitgtk-6.0-dev
  xvfb xauth dbus dbus-x11 webkit2gtk-driver chromium clang-format
  desktop-file-utils xdg-utils zlib1g-dev libssl-dev openbox x11-utils
  scdoc dpkg-dev file appstream lintian man-db time xdotool
)

log() { printf '\033[1m==> %s\033[0m\n' "$*"; }

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

ensure_packages() {
  local missing=()
  for pkg in "${NOLT_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  if ! command -v node >/dev/null 2>&1; then missing+=(nodejs npm); fi
  if [ ${#missing[@]} -gt 0 ]; then
    log "installing Debian packages: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
  fi
}

build_ui() {
  [ -f "$ROOT/ui/package.json" ] || return 0
  cd "$ROOT/ui"
  # npm ci only when the lock file changed since the last install.
  if [ ! -d node_modules ] || ! cmp -s package-lock.json node_modules/.package-lock.json.installed; then
    log "installing interface packages (npm ci)"
    npm ci --no-audit --no-fund --loglevel=error
    cp package-lock.json node_modules/.package-lock.json.installed
  fi
  log "building the interface"
  npm run --silent build
  cd "$ROOT"
}

build_native() {
  log "configuring and building the native code ($BUILD)"
  # Here a compiler warning fails the build (NOLT_WERROR), also in a build
  # folder configured before that was so.
  if [ ! -f "$BUILD/build.ninja" ] || ! grep -qsx 'NOLT_WERROR:BOOL=ON' "$BUILD/CMakeCache.txt"; then
    local launcher=()
    # ccache, where a developer has it, shares objects between checkouts:
    # paths below the checkout are hashed relative to it.
    if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
    cmake -S "$ROOT" -B "$BUILD" -G Ninja "${launcher[@]}" -DNOLT_WERROR=ON "$@" >/dev/null
  fi
  export CCACHE_BASEDIR="$ROOT"
  cmake --build "$BUILD" -- -j"$(nproc)"
}

setup_all() {
  ensure_packages
  build_ui
  build_native
}

# Turns the current build into build/package/nolt_<version>_<arch>.deb and
# prints the package's path as the last line.
build_package() {
  log "building the Debian package"
  rm -rf "$BUILD/package"
  (cd "$BUILD" && cpack -G DEB --config CPackConfig.cmake >/dev/null)
  local debs=("$BUILD"/package/nolt_*.deb)
  [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "cpack made no single nolt_*.deb" >&2; return 1; }
  echo "${debs[0]}"
}

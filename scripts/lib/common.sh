# Shared by scripts/run and scripts/test: the packages Vantrel needs and the build itself.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

BUILD_PACKAGES=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools qt6-base-private-dev
                libqt6sql6-sqlite libqt6sql6-psql libgl-dev libsqlite3-dev mdbtools-dev pkg-config libicu-dev)
# The tree is also built with Clang, so that neither compiler's errors and warnings creep in.
CLANG_PACKAGES=(clang)
# The tests run a PostgreSQL server of their own (initdb and pg_ctl, never the system's cluster).
SERVER_TEST_PACKAGES=(postgresql)
# The server refuses to run as root, so a root run of the tests starts it as this user.
SERVER_TEST_USER=vantrel-pg
# Without a Chinese face every caption renders as boxes; the fixed-width face of the micro hei
# family draws Chinese in code, a serif Latin face the about banner's name, the kai face what the
# others lack.
FONT_PACKAGES=(fonts-wqy-microhei fonts-arphic-ukai fonts-dejavu-core)
# Qt's own texts (context menus, standard buttons) in Chinese: qtbase_zh_CN.qm.
TRANSLATION_PACKAGES=(qt6-translations-l10n)
# The benchmark's cost curve is drawn with Debian's matplotlib.
PLOT_PACKAGES=(python3-matplotlib)

# The Windows build: the mingw-w64 cross compiler (GCC with posix threads) and NSIS for the installer;
# its tests run under Wine, the installed program on a virtual display, photographed by ImageMagick.
WINDOWS_BUILD_PACKAGES=(g++-mingw-w64-x86-64-posix nsis zstd cmake ninja-build qt6-base-dev-tools qt6-translations-l10n)
WINDOWS_TEST_PACKAGES=(wine64 xvfb xauth imagemagick)
# Building the Windows Qt, ICU and SQLite from Debian's sources: apt-get source, SQLite's
# amalgamation (made with tclsh), and the host tools of the same Qt version.
WINDOWS_TOOLCHAIN_PACKAGES=(dpkg-dev tcl qt6-base-dev qt6-base-dev-tools qt6-base-private-dev)

# Installs whichever of the given Debian packages are missing.
ensure_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
    done
    ((${#missing[@]} == 0)) && return 0
    if [[ $(id -u) -ne 0 ]]; then
        echo "Vantrel needs these Debian packages, which are not installed: ${missing[*]}" >&2
        echo "Install them as root, then run this script again:" >&2
        echo "  sudo apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Makes the unprivileged user that runs the tests' server, when running as root and it is missing.
ensure_server_test_user() {
    [[ $(id -u) -ne 0 ]] && return 0
    getent passwd "$SERVER_TEST_USER" >/dev/null && return 0
    echo "Creating the system user $SERVER_TEST_USER that runs the tests' PostgreSQL server"
    useradd --system --no-create-home --shell /usr/sbin/nologin "$SERVER_TEST_USER"
}

# configure build_dir build_type [extra cmake arguments...]
configure() {
    local dir=$1 type=$2
    shift 2
    cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@"
}

# The Windows side of the build, shared by scripts/windows-toolchain, scripts/windows and scripts/test.
# Source scripts/lib/common.sh first.

MINGW=x86_64-w64-mingw32
# Qt for Windows (qtbase: Core, Gui, Widgets, Sql with SQLite, Test), ICU and SQLite, built for MINGW
# from Debian's source packages of the versions Linux uses here.
WINDOWS_TOOLCHAIN_NAME=qt6.4.2-icu72-sqlite3.40.1-mingw64
WINDOWS_TOOLCHAIN_SHA256=b97e987042525759a3026f4ac40d51cff36e9c8fc704f5f6312b30eae2f4096c
# Outside the build tree, so that a clean build keeps it.
WINDOWS_TOOLCHAIN_CACHE=${VANTREL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vantrel}/$WINDOWS_TOOLCHAIN_NAME
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
# The mingw runtime the executables need beside them.
MINGW_RUNTIME_DIRS=(/usr/lib/gcc/$MINGW/12-posix /usr/$MINGW/lib)

windows_toolchain_ready() {
    [[ -f "$WINDOWS_TOOLCHAIN_CACHE/.complete" ]]
}

# The prebuilt copy of the toolchain, when one lies in the shared folder beside this clone (or beside
# the main checkout of a git worktree), or where VANTREL_WINDOWS_TOOLCHAIN_TARBALL says.
windows_prebuilt_tarball() {
    local file=$WINDOWS_TOOLCHAIN_NAME.tar.zst candidates=()
    [[ -n "${VANTREL_WINDOWS_TOOLCHAIN_TARBALL:-}" ]] && candidates+=("$VANTREL_WINDOWS_TOOLCHAIN_TARBALL")
    candidates+=("$ROOT/../shared/toolchains/$file")
    local common
    if common=$(git -C "$ROOT" rev-parse --path-format=absolute --git-common-dir 2>/dev/null); then
        candidates+=("$(dirname "$(dirname "$common")")/shared/toolchains/$file")
    fi
    local candidate
    for candidate in "${candidates[@]}"; do
        [[ -f "$candidate" ]] && { echo "$candidate"; return 0; }
    done
    return 1
}

# What is missing for the Windows step, in one line; empty when nothing is.
windows_toolchain_missing() {
    windows_toolchain_ready && return 0
    local tarball
    if tarball=$(windows_prebuilt_tarball); then
        [[ $(sha256sum "$tarball" | cut -d' ' -f1) == "$WINDOWS_TOOLCHAIN_SHA256" ]] && return 0
        echo "no Windows toolchain: $tarball is not the recorded copy (sha256 differs) and $WINDOWS_TOOLCHAIN_CACHE is empty; scripts/windows-toolchain --from-source builds it (about 10 minutes on 15 free cores)"
        return 0
    fi
    echo "no Windows toolchain: neither $WINDOWS_TOOLCHAIN_CACHE nor ../shared/toolchains/$WINDOWS_TOOLCHAIN_NAME.tar.zst; scripts/windows-toolchain --from-source builds it (about 10 minutes on 15 free cores)"
}

# Unpacks the prebuilt copy into the cache when its sha256 is the recorded one.
windows_toolchain_unpack() {
    local tarball=$1 sum
    sum=$(sha256sum "$tarball" | cut -d' ' -f1)
    if [[ "$sum" != "$WINDOWS_TOOLCHAIN_SHA256" ]]; then
        echo "windows-toolchain: $tarball has sha256 $sum, not $WINDOWS_TOOLCHAIN_SHA256; not used" >&2
        return 1
    fi
    local parent staging
    parent=$(dirname "$WINDOWS_TOOLCHAIN_CACHE")
    mkdir -p "$parent"
    staging=$(mktemp -d "$parent/.unpack.XXXXXX")
    chmod 755 "$staging"
    tar --zstd -xf "$tarball" -C "$staging"
    echo "prebuilt $(basename "$tarball") sha256 $sum" >"$staging/.complete"
    rm -rf "$WINDOWS_TOOLCHAIN_CACHE"
    mv "$staging" "$WINDOWS_TOOLCHAIN_CACHE"
}

# The cache, from the prebuilt copy when it matches; fails with the missing line otherwise.
windows_toolchain_from_cache_or_prebuilt() {
    windows_toolchain_ready && return 0
    local tarball
    if tarball=$(windows_prebuilt_tarball) && windows_toolchain_unpack "$tarball"; then
        return 0
    fi
    return 1
}

# The folders a Windows executable of this build finds its DLLs in.
windows_dll_dirs() {
    echo "$WINDOWS_TOOLCHAIN_CACHE/prefix-icu/bin" "$WINDOWS_TOOLCHAIN_CACHE/icu-prefix/bin" "${MINGW_RUNTIME_DIRS[@]}"
}

# configure_windows build_dir build_type [extra cmake arguments...]
configure_windows() {
    local dir=$1 type=$2
    shift 2
    cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" \
        -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
        -DVANTREL_WINDOWS_TOOLCHAIN="$WINDOWS_TOOLCHAIN_CACHE" "$@"
}

# Every DLL of the toolchain or the mingw runtime that the given executables and plugins load,
# directly or through each other (there is no windeployqt for a cross build). System DLLs are not
# found in those folders and are left out.
windows_dll_closure() {
    local -A seen=()
    local queue=("$@") dirs
    read -r -a dirs <<<"$(windows_dll_dirs)"
    while ((${#queue[@]})); do
        local file=${queue[0]}
        queue=("${queue[@]:1}")
        local name
        while read -r name; do
            local key=${name,,}
            [[ -n "${seen[$key]:-}" ]] && continue
            seen[$key]=1
            local dir
            for dir in "${dirs[@]}"; do
                local found
                found=$(find "$dir" -maxdepth 1 -iname "$name" -print -quit 2>/dev/null)
                if [[ -n "$found" ]]; then
                    echo "$found"
                    queue+=("$found")
                    break
                fi
            done
        done < <("$MINGW-objdump" -p "$file" | awk '/DLL Name:/ { print $3 }')
    done
}

# A Wine prefix of its own for a build, made once (64-bit only: Debian's wine64 has no 32-bit side).
prepare_wine_prefix() {
    export WINEPREFIX=$1 WINEDEBUG=-all WINEARCH=win64
    # No Mono or Gecko installer dialogs: nothing here needs .NET or a browser engine.
    export WINEDLLOVERRIDES="mscoree,mshtml="
    [[ -f "$WINEPREFIX/system.reg" ]] && return 0
    mkdir -p "$WINEPREFIX"
    "$WINE" wineboot --init >/dev/null 2>&1
    "$WINESERVER" -w
}

# Waits for the prefix's processes to end; the desktop process may linger, and is ended after 20 s.
wine_settle() {
    timeout 20 "$WINESERVER" -w || "$WINESERVER" -k
}

# A free X display number for a virtual screen of our own.
free_display() {
    local n
    for n in $(seq 90 199); do
        [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] || { echo "$n"; return 0; }
    done
    return 1
}

# Installs the installer silently in a fresh Wine prefix, checks what it put where, starts the
# installed program on a virtual display and photographs its window, closes it, uninstalls, and
# checks that only the user's library folder is left. Says what failed and returns 1 on any failure.
windows_check_installer() (
    local installer=$1 screenshot=$2 prefix=$3
    # Every Wine process of the prefix on the virtual screen: the desktop process that the first one
    # starts serves the later ones, and one started without a display would hide their windows.
    local display xvfb shot started
    display=$(free_display)
    Xvfb ":$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    trap 'kill "$xvfb" 2>/dev/null' EXIT
    export DISPLAY=":$display"
    shot=$(mktemp --suffix=.png)
    # A program started before the screen is up finds no display.
    for _ in $(seq 1 50); do
        import -window root "$shot" 2>/dev/null && break
        sleep 0.2
    done
    rm -rf "$prefix"
    prepare_wine_prefix "$prefix"
    local drive=$WINEPREFIX/drive_c before after
    before=$(mktemp)
    after=$(mktemp)
    find "$drive" | sort >"$before"

    "$WINE" "$installer" /S
    wine_settle
    local user=$drive/users/$(id -un)
    local program=$user/AppData/Local/Programs/Vantrel data=$user/AppData/Roaming/Vantrel
    local menu="$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Vantrel"
    local key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vantrel'
    local file
    for file in "$program/vantrel.exe" "$program/vantrel-db.exe" "$program/platforms/qwindows.dll" \
        "$program/vantrel.installed" "$program/Uninstall.exe" "$menu/Vantrel.lnk" "$data/db.Mdb"; do
        [[ -f "$file" ]] || { echo "installer: ${file#"$drive/"} is missing after the install" >&2; return 1; }
    done
    "$WINE" reg query "$key" >/dev/null 2>&1 || { echo "installer: no uninstall entry $key" >&2; return 1; }
    echo "installer: installed into ${program#"$drive/"}, library ${data#"$drive/"}/db.Mdb, start-menu entry, uninstall entry"

    "$WINE" "$program/vantrel.exe" >/dev/null 2>&1 &
    started=0
    for _ in $(seq 1 90); do
        sleep 1
        import -window root "$shot" 2>/dev/null || continue
        if [[ $(convert "$shot" -format '%[fx:mean>0.02]' info:) == 1 ]]; then
            started=1
            break
        fi
    done
    if ((started)); then
        # Let the tree and the output box paint, then photograph the window alone.
        sleep 3
        import -window root "$shot"
        convert "$shot" -trim +repage "$screenshot"
        echo "installer: the installed program shows its window ($(identify -format '%wx%h' "$screenshot")): $screenshot"
    fi
    # Closed as a user closes it (WM_CLOSE); ended with the prefix's processes if it stays.
    "$WINE" taskkill /IM vantrel.exe >/dev/null 2>&1 || true
    wine_settle
    rm -f "$shot"
    ((started)) || { echo "installer: the installed program showed no window within 90 s" >&2; return 1; }
    # The daily copy lies beside the library the program opened.
    compgen -G "$data/backups/daily-*.Mdb" >/dev/null ||
        { echo "installer: the program did not open the library in ${data#"$drive/"}" >&2; return 1; }

    "$WINE" "$program/Uninstall.exe" /S
    wine_settle
    "$WINE" reg query "$key" >/dev/null 2>&1 && { echo "installer: the uninstall entry is still there" >&2; return 1; }
    # Left on purpose: the user's library with its backups, and the copy of itself that NSIS's
    # uninstaller runs from (in Temp, removed with Temp).
    find "$drive" | sort | grep -v -e "^$data" -e "/Temp/~nsu[^/]*\.tmp" >"$after"
    if ! diff -q "$before" "$after" >/dev/null; then
        echo "installer: the uninstall left these behind:" >&2
        diff "$before" "$after" | sed -n 's/^> /  /p' >&2
        return 1
    fi
    echo "installer: uninstalled; left only the user's library folder ${data#"$drive/"} ($(find "$data" -type f | wc -l) files)"
    rm -f "$before" "$after"
)

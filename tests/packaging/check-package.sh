#!/usr/bin/env bash
# Builds the Debian package of the build, checks it with lintian, unpacks it
# into a scratch root with dpkg -x and runs the program from there: --version
# and --help, and a first start as a user without rights to the program's
# folder, who gets a catalogue of their own.
set -euo pipefail
build=$1
version=$2
desktop_id=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
fail() { echo "FAIL: $*"; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=("$work"/out/glimmerscope_"$version"_*.deb)
[ -f "${deb[0]}" ] || fail "no package in $work/out: $(ls "$work/out")"
echo "package: $(basename "${deb[0]}")"

depends=$(dpkg-deb -f "${deb[0]}" Depends)
echo "Depends: $depends"
for lib in libqt6widgets6 libcurl4 libssl3 libsqlite3-0 libjpeg62-turbo libsecret-1-0 libasound2 libqt6svg6; do
  grep -q "$lib" <<<"$depends" || fail "Depends does not name $lib"
done

# Lintian: errors fail, warnings are shown.
lintian_out=$(lintian --tag-display-limit 0 "${deb[0]}" 2>&1 || true)
[ -z "$lintian_out" ] || echo "$lintian_out"
if grep -q '^E:' <<<"$lintian_out"; then fail "lintian reports errors"; fi

root="$work/root"
dpkg -x "${deb[0]}" "$root"
usr="$root/usr"
for f in bin/glimmerscope share/glimmerscope/Data/Glimdeck.sqlite share/glimmerscope/Help/Glimmerscope.hlp \
         "share/applications/$desktop_id.desktop" "share/metainfo/$desktop_id.metainfo.xml" \
         share/icons/hicolor/48x48/apps/glimmerscope.png share/doc/glimmerscope/copyright \
         share/man/man1/glimmerscope.1.gz; do
  [ -e "$usr/$f" ] || fail "the package has no /usr/$f"
done
grep -qx 'Exec="/usr/bin/glimmerscope"' "$usr/share/applications/$desktop_id.desktop" || fail "the entry starts another program"
desktop-file-validate "$usr/share/applications/$desktop_id.desktop"
appstreamcli validate --no-net "$usr/share/metainfo/$desktop_id.metainfo.xml" >"$work/as.log" 2>&1 \
  || { cat "$work/as.log"; fail "appstreamcli rejects the metainfo"; }

# A package made from a sanitizer build (CI's only build) is run the same
# way; its leak check at exit belongs to the suite's own tests, not to this one.
export ASAN_OPTIONS=detect_leaks=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$usr/bin/glimmerscope" --version >"$work/version" 2>&1 \
  || { cat "$work/version"; fail "--version"; }
[ "$(cat "$work/version")" = "Glimmerscope $version" ] || fail "--version printed: $(cat "$work/version")"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$usr/bin/glimmerscope" --help >"$work/help" 2>&1 \
  || { cat "$work/help"; fail "--help"; }
grep -q -- '--version' "$work/help" || fail "--help printed: $(cat "$work/help")"

# A first start by a user who cannot write to the program's folder (the
# unpacked root stays root's): the catalogue is made under their own home
# from the supplied one.
home="$work/home"
mkdir -p "$home"
# The program itself is the background job, so the signal reaches it.
if [ "$(id -u)" -eq 0 ]; then
  chown nobody "$home"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  owner=nobody
else
  as_user=() # already a user; the unpacked root is theirs, but it holds no catalogue
  owner=$(id -un)
fi
as_user+=(env -i HOME="$home" TMPDIR="$home" PATH=/usr/bin:/bin QT_QPA_PLATFORM=offscreen ASAN_OPTIONS="$ASAN_OPTIONS")
catalog="$home/.local/share/Glimmerscope/Glimdeck.sqlite"
start_and_wait_for() {
  "${as_user[@]}" "$usr/bin/glimmerscope" >"$work/run.log" 2>&1 &
  local pid=$!
  for _ in $(seq 600); do
    if "$@"; then break; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -TERM "$pid" 2>/dev/null || true
  local status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || { cat "$work/run.log"; fail "the program ended with status $status"; }
}
catalog_made() { [ -s "$catalog" ]; }
start_and_wait_for catalog_made
[ -s "$catalog" ] || { cat "$work/run.log"; fail "no catalogue at $catalog"; }
cmp -s "$catalog" "$usr/share/glimmerscope/Data/Glimdeck.sqlite" || fail "the user's catalogue is not the supplied one"
[ "$(stat -c %U "$catalog")" = "$owner" ] || fail "the catalogue belongs to $(stat -c %U "$catalog")"
[ ! -e "$usr/bin/Data" ] || fail "the program wrote beside itself"
echo "package installs and runs"

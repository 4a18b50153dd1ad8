#!/usr/bin/env bash
# Makes the Debian package from a finished build into a scratch folder and
# checks what it installs and what it depends on.
#   deb_package.sh BUILD_DIR WORK_DIR VERSION
set -euo pipefail
build=$1
work=$2
version=$3
rm -rf "$work"
mkdir -p "$work"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

timeout 300 cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack -G DEB failed"; }

arch=$(dpkg --print-architecture)
deb="$work/volute_${version}_${arch}.deb"
[ -f "$deb" ] || fail "no $(basename "$deb") in $work: $(ls "$work")"

contents=$(dpkg-deb -c "$deb")
for file in \
  ./usr/bin/Volute \
  ./usr/bin/volute-sim \
  ./usr/share/applications/io.github.volute.Volute.desktop \
  ./usr/share/icons/hicolor/scalable/apps/volute.svg \
  ./usr/share/icons/hicolor/48x48/apps/volute.png \
  ./usr/share/mime/packages/io.github.volute.Volute.xml \
  ./usr/share/metainfo/io.github.volute.Volute.metainfo.xml; do
  grep -qE " ${file//./\\.}\$" <<<"$contents" || fail "$file is not in the package"
done
# Nothing but the programs and their data: no test, benchmark or header.
if grep -vE ' \./usr/(bin/(Volute|volute-sim)|share/(applications|icons|mime|metainfo)(/.*)?)?/?$' <<<"$contents" |
  grep -vE ' \./(usr/(bin|share)?)?/?$'; then
  fail "the package holds files it should not (above)"
fi

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# The package names alone, one a line: "libc6 (>= 2.35), libqt6gui6 | …" gives libc6, libqt6gui6, …
names=$(tr ',|' '\n\n' <<<"$depends" | sed -E 's/^ *//; s/[ (].*$//' | sed '/^$/d')
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6 libstdc++6 libc6; do
  grep -qxF "$lib" <<<"$names" || fail "Depends lacks $lib: $depends"
done
if grep -E -- '-dev$|^(build-essential|cmake|g\+\+.*|gcc.*|pkg-config|dpkg-dev)$' <<<"$names"; then
  fail "Depends names a build package (above): $depends"
fi

# The installed files say what a desktop needs.
root="$work/root"
dpkg-deb -x "$deb" "$root"
desktop="$root/usr/share/applications/io.github.volute.Volute.desktop"
grep -qx 'Exec=Volute %f' "$desktop" || fail "the desktop entry does not pass the file to Volute"
grep -qx 'MimeType=application/x-volute-design;' "$desktop" || fail "the desktop entry names no MIME type"
# The MIME database built from the package's type knows *.volute.
mkdir -p "$work/mime/packages"
cp "$root/usr/share/mime/packages/io.github.volute.Volute.xml" "$work/mime/packages/"
XDG_DATA_HOME="$work" update-mime-database "$work/mime" 2>"$work/mime.log" || { cat "$work/mime.log" >&2; fail "update-mime-database refused the type"; }
[ ! -s "$work/mime.log" ] || { cat "$work/mime.log" >&2; fail "update-mime-database complained"; }
grep -q ':application/x-volute-design:\*\.volute' "$work/mime/globs2" || fail "*.volute is not a design file's glob"
echo "OK: $(basename "$deb")"

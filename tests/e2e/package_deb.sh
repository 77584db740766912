#!/usr/bin/env bash
# ctest-timeout: 300
# The Debian package: CPack builds it from the build folder; it holds exactly the installed
# layout under /usr, carries the project's version, and dpkg-shlibdeps has named the libraries
# the program links (plus the OpenGL library it opens at run time).
set -euo pipefail
build=$(cd "$1" && pwd)
run=$(mktemp -d /tmp/zandor-e2e-deb.XXXX)
trap 'rm -rf "$run"' EXIT
(cd "$run" && cpack --config "$build/CPackConfig.cmake" -B "$run/out") > "$run/cpack.log" 2>&1 ||
  { cat "$run/cpack.log"; exit 1; }
debs=("$run"/out/zandor_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "no single .deb:"; ls -R "$run/out"; exit 1; }
deb=${debs[0]}

fail=0
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
want=$(sort <<'LIST'
./usr/bin/zandor
./usr/share/applications/zandor.desktop
./usr/share/doc/zandor/LICENSE
./usr/share/doc/zandor/README.md
./usr/share/icons/hicolor/128x128/apps/zandor.png
./usr/share/icons/hicolor/256x256/apps/zandor.png
./usr/share/icons/hicolor/48x48/apps/zandor.png
./usr/share/metainfo/com.taglumgames.Zandor.metainfo.xml
./usr/share/zandor/Zandor.lmo
LIST
)
if [ "$files" != "$want" ]; then
  echo "the package's files differ from the install layout:"; diff <(echo "$want") <(echo "$files") || true; fail=1
fi
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ "$(dpkg-deb -f "$deb" Package)" = zandor ] || { echo "package name: $(dpkg-deb -f "$deb" Package)"; fail=1; }
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || { echo "version $(dpkg-deb -f "$deb" Version), not $version"; fail=1; }
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2-2.0-0 libepoxy0 libpng16-16 libx11-6 libc6 libgl1; do
  grep -qE "(^|, )$lib( |,|$)" <<<"$depends" || { echo "Depends lacks $lib: $depends"; fail=1; }
done
[ $fail -eq 0 ] || exit 1
echo "deb e2e: ok ($(basename "$deb"): $depends)"

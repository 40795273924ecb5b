#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian package: a Release build configured for the prefix /usr, with the API
# reference, made into libnorvalin-dev by `cpack -G DEB`; its file list checked (headers,
# static library, CMake package, pkg-config file, licence and API reference under the
# multiarch library directory and share/doc/norvalin, Debian's copyright and changelog.gz,
# no demo); lintian run on it, any error a failure;
# installed with apt-get; the find_package and pkg-config consumers built against the
# system-wide install, with no path given, and run; then the package is removed again.
source "$(dirname "$0")/lib.sh"

build=build/ci-deb
rm -rf "$build/package" "$build/consumer"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DNORVALIN_BUILD_TESTS=OFF -DNORVALIN_BUILD_DEMO=OFF -DNORVALIN_BUILD_EXAMPLES=OFF \
  -DNORVALIN_INSTALL_DOCS=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$build" -j 4 >/dev/null
(cd "$build" && cpack -G DEB -B package >/dev/null)
deb=$(ls "$build"/package/libnorvalin-dev_*.deb)
echo "package: $deb"
dpkg-deb -f "$deb" Package Version Architecture Depends

libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
if [[ $libdir != "lib/$(c++ -print-multiarch)" ]]; then
  echo "package: library directory $libdir is not the multiarch one" >&2
  exit 1
fi
contents=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./||')
for file in include/norvalin/NMatrix.h include/norvalin/NVector.h include/norvalin/NObject.h \
  include/norvalin/NError_Output.h include/norvalin/norvalin_export.h \
  include/norvalin/norvalin_version.h "$libdir/libnorvalin.a" \
  "$libdir/cmake/Norvalin/NorvalinConfig.cmake" "$libdir/cmake/Norvalin/NorvalinTargets.cmake" \
  "$libdir/pkgconfig/norvalin.pc" share/doc/norvalin/LICENSE share/doc/norvalin/html/index.html \
  share/doc/norvalin/html/classNorvalin_1_1NMatrix.html share/doc/norvalin/html/md_docs_solvers.html \
  share/doc/libnorvalin-dev/copyright share/doc/libnorvalin-dev/changelog.gz; do
  if ! grep -qx "usr/$file" <<<"$contents"; then
    echo "package: usr/$file is missing; the package holds:" >&2
    echo "$contents" >&2
    exit 1
  fi
done
# The installed reference: read as text and checked as in .ci/docs.sh, with no file:// link
# into this tree, and every link that leaves html/ names a file or directory of the package.
python3 cmake/docs-check.py --installed "$build/docs/html" "$build/docs/text" library/*.h
for link in $(grep -oh 'href="\.\./[^"#]*' "$build"/docs/html/*.html | sed 's/^href="\.\.\///' | sort -u); do
  if ! grep -qx "usr/share/doc/norvalin/$link" <<<"$contents"; then
    echo "package: the reference links ../$link, which the package does not hold" >&2
    exit 1
  fi
done
if grep -E 'libexec|\.so' <<<"$contents"; then
  echo "package: holds the demo or a shared library" >&2
  exit 1
fi

# Debian's checks of the package: errors fail, warnings are shown.
lintian --tag-display-limit 0 --fail-on error "$deb" | tee "$build/lintian.txt"
lintian_warnings=$(grep -c '^W: ' "$build/lintian.txt" || true)

export DEBIAN_FRONTEND=noninteractive
apt-get install -y "./$deb" >/dev/null
trap 'apt-get remove -y libnorvalin-dev >/dev/null 2>&1 || true' EXIT

consumer=$build/consumer
mkdir -p "$consumer"
cp tests/packaging/main.cpp tests/packaging/package/CMakeLists.txt "$consumer/"
cmake -S "$consumer" -B "$consumer/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$consumer/build" >/dev/null
"$consumer/build/app"
(cd "$consumer" && sh "$OLDPWD/tests/packaging/pkg-config-static.sh" && ./app)

apt-get remove -y libnorvalin-dev >/dev/null
trap - EXIT
if [[ -e /usr/include/norvalin/NMatrix.h || -e /usr/$libdir/libnorvalin.a ]]; then
  echo "package: files left after apt-get remove" >&2
  exit 1
fi
files=$(wc -l <<<"$contents")
figure "package: $(basename "$deb"), $files entries, lintian without errors ($lintian_warnings warnings), installed, find_package and pkg-config consumers passed, removed"

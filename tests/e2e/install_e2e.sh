#!/usr/bin/env bash
# Installs the build into a temporary prefix and divides a file with the
# installed tarnu-divide; checks that the desktop entry (valid), icons, manual
# pages and changelog are where a desktop and man look for them, compressed as
# a Debian package carries them.
set -euo pipefail
build_dir=$1

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build_dir" --prefix "$prefix" >/dev/null

for file in bin/tarnu bin/tarnu-divide share/applications/tarnu.desktop \
            share/icons/hicolor/scalable/apps/tarnu.svg share/icons/hicolor/48x48/apps/tarnu.png \
            share/man/man1/tarnu.1.gz share/man/man1/tarnu-divide.1.gz \
            share/doc/tarnu/copyright share/doc/tarnu/changelog.gz; do
    [ -f "$prefix/$file" ] || fail "not installed: $file"
done

# Each compressed file is whole, holds what its name says, and carries no
# name or time stamp (gzip -n), so that two builds give the same package.
version=$("$prefix/bin/tarnu-divide" --version)
version=${version##* }
while read -r file pattern; do
    gzip -t "$prefix/$file" || fail "$file is not a whole gzip file"
    zcat "$prefix/$file" | grep -- "$pattern" >/dev/null || fail "$file holds no line '$pattern'"
    header=$(od -An -tx1 -j3 -N5 "$prefix/$file" | tr -d ' \n')
    [ "$header" = 0000000000 ] || fail "$file carries a name or time stamp (header $header)"
done <<EOF
share/man/man1/tarnu.1.gz ^\.TH TARNU .*$version
share/man/man1/tarnu-divide.1.gz ^\.TH TARNU-DIVIDE .*$version
share/doc/tarnu/changelog.gz ^tarnu ($version)
EOF

# The entry a file manager reads to offer "Open with Tarnu" for text files.
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$prefix/share/applications/tarnu.desktop" || fail "the desktop entry is not valid"
fi

printf 'a\n\\E b\nc\n' >"$prefix/source.txt"
count=$("$prefix/bin/tarnu-divide" "$prefix/source.txt" "$prefix/piece")
[ "$count" = 2 ] || fail "printed '$count' pieces, not 2"
[ "$(cat "$prefix/piece2")" = "$(printf '\\E b\r\nc\r')" ] || fail "piece 2 holds the wrong lines"
echo "PASS: installed and divided with $prefix/bin/tarnu-divide"

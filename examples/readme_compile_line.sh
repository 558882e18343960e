#!/bin/sh
# The README's compile line for its C example, run as it stands: in a
# folder laid out as the top of the tree after the quick path's build
# (include/, data/, build/ the build given), with the example as example.c.
# usage: readme_compile_line.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -eu
root=$1 build=$2 work=$3
rm -rf "$work" && mkdir -p "$work"
ln -s "$root/include" "$work/include"
ln -s "$root/data" "$work/data"
ln -s "$build" "$work/build"
sed -n '/^```c$/,/^```$/p' "$root/README.md" | sed '1d;$d' > "$work/example.c"
line=$(sed -n 's/^    \(cc -std=c89 .*\)$/\1/p' "$root/README.md")
[ -n "$line" ] || { echo "README.md gives no compile line"; exit 1; }
cd "$work" && sh -c "$line"

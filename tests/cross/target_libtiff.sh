#!/usr/bin/env bash
# Debian's libtiff for a cross target, unpacked (not installed) into a
# folder of its own, so that the cross build's GeoTIFF reader is built and
# tested.  Installing libtiff-dev:ARCH through multiarch needs the target's
# libc6 at the build machine's version, which Debian 12 does not give for
# s390x (bookworm-security carries no s390x); the unpacked libraries run on
# the cross sysroot's libc instead.
#
#     bash tests/cross/target_libtiff.sh DEBIAN_ARCH DIR
#
# Adds DEBIAN_ARCH to dpkg's architectures for apt's package lists when
# missing (as root, or through sudo), downloads libtiff6, libtiff-dev and
# the libraries libtiff6 needs (not libc6, libgcc-s1: the sysroot has them)
# and unpacks them into DIR.  Prints the cmake options that use them.
set -euo pipefail
arch=$1
dir=$(mkdir -p "$2" && cd "$2" && pwd)
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)

if [ -f "$dir/.done" ]; then
  cat "$dir/.done"
  exit 0
fi
if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
  "${as_root[@]}" dpkg --add-architecture "$arch"
  "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=900 update -qq
elif ! apt-cache show "libtiff6:$arch" >/dev/null 2>&1; then
  "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=900 update -qq
fi

packages=$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks --no-replaces \
  --no-enhances --no-pre-depends "libtiff6:$arch" | grep -E "^[a-z0-9].*:$arch\$" |
  grep -vE "^(libc6|libgcc-s1|gcc-[0-9]+-base):" | sort -u)
rm -rf "$dir/debs" && mkdir -p "$dir/debs"
# apt's note that root downloads unsandboxed is no failure.
(cd "$dir/debs" && apt-get download -q $packages "libtiff-dev:$arch" 2>&1 >/dev/null | grep -v unsandboxed >&2 || true)
for deb in "$dir"/debs/*.deb; do
  dpkg-deb -x "$deb" "$dir"
done

case $arch in
  arm64) triplet=aarch64-linux-gnu ;;
  *) triplet=$arch-linux-gnu ;;
esac
libs="$dir/usr/lib/$triplet:$dir/lib/$triplet"
[ -e "$dir/usr/lib/$triplet/libtiff.so" ] || { echo "$0: no libtiff.so for $arch in $dir" >&2; exit 1; }
options="-DTIFF_INCLUDE_DIR=$dir/usr/include/$triplet -DTIFF_LIBRARY=$dir/usr/lib/$triplet/libtiff.so -DDRAVIN_CROSS_LIBRARY_DIRS=$libs"
echo "$options" >"$dir/.done"
echo "$options"

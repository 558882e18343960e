// Small GeoTIFFs written byte by byte, for files no writer makes: every
// strip or tile of the image points at the same stored stream, which may
// decode to far more than a block holds.

// A classic little-endian TIFF of one image: width x length pixels of two
// float32 samples on a 0.1 degree lattice, in strips of rowsPerStrip rows
// or in tiles ([width, length]), each block's bytes the stream.
export function forgedTiff({ width, length, compression, stream, rowsPerStrip = 1, tile = null }) {
  const blocks = tile
    ? Math.ceil(width / tile[0]) * Math.ceil(length / (tile[1] || length))
    : Math.ceil(length / rowsPerStrip);
  const SHORT = 3, LONG = 4, DOUBLE = 12;
  const entries = [
    [256, LONG, [width]], [257, LONG, [length]], [258, SHORT, [32, 32]], [259, SHORT, [compression]],
    [277, SHORT, [2]], [284, SHORT, [1]], [339, SHORT, [3, 3]],
    [33550, DOUBLE, [0.1, 0.1, 0]], [33922, DOUBLE, [0, 0, 0, 2, 48, 0]],
    ...(tile
      ? [[322, LONG, [tile[0]]], [323, LONG, [tile[1]]],
        [324, LONG, new Array(blocks).fill(8)], [325, LONG, new Array(blocks).fill(stream.length)]]
      : [[273, LONG, new Array(blocks).fill(8)], [278, LONG, [rowsPerStrip]],
        [279, LONG, new Array(blocks).fill(stream.length)]]),
  ].sort((a, b) => a[0] - b[0]);
  const size = { [SHORT]: 2, [LONG]: 4, [DOUBLE]: 8 };
  const ifd = 8 + stream.length + (stream.length % 2);
  let extra = ifd + 2 + 12 * entries.length + 4;
  const out = new DataView(new ArrayBuffer(extra + entries.reduce((n, [, t, v]) => n + size[t] * v.length, 0)));
  out.setUint16(0, 0x4949);
  out.setUint16(2, 42, true);
  out.setUint32(4, ifd, true);
  new Uint8Array(out.buffer).set(stream, 8);
  out.setUint16(ifd, entries.length, true);
  const put = (at, type, v) => (type === SHORT ? out.setUint16(at, v, true)
    : type === LONG ? out.setUint32(at, v, true) : out.setFloat64(at, v, true));
  entries.forEach(([tag, type, values], i) => {
    const e = ifd + 2 + 12 * i;
    out.setUint16(e, tag, true);
    out.setUint16(e + 2, type, true);
    out.setUint32(e + 4, values.length, true);
    let at = e + 8;
    if (size[type] * values.length > 4) {
      out.setUint32(e + 8, extra, true);
      at = extra;
      extra += size[type] * values.length;
    }
    values.forEach((v, k) => put(at + size[type] * k, type, v));
  });
  return new Uint8Array(out.buffer);
}

// An LZW stream (TIFF's) of zero bytes that builds its table up to code
// last: each code one zero longer than the one before, some 7 MB of zeros
// from 5.5 kB at 4000.
export function lzwZeros(last = 4000) {
  const bytes = [];
  let acc = 0, held = 0, width = 9, next = 258;
  const emit = (code) => {
    acc = (acc << width) | code;
    held += width;
    while (held >= 8) {
      bytes.push((acc >>> (held - 8)) & 0xff);
      held -= 8;
    }
    acc &= (1 << held) - 1;
  };
  emit(256);
  emit(0);
  for (let code = 258; code <= last; code++) {
    emit(code);
    next++;
    if (next + 1 >= 1 << width && width < 12) width++;
  }
  emit(257);
  if (held > 0) bytes.push((acc << (8 - held)) & 0xff);
  return Uint8Array.from(bytes);
}

// An image's samples decoded by the npm package geotiff one strip or tile
// at a time, each decoded into no more than what it holds by the image's
// tags (its rows x width x bytes a pixel), as libtiff decodes into a
// buffer of that size: a stream that decodes past it is cut there, so that
// a small file can't make the reader take more than the image it
// describes, which the import has already held to the file's size.

// Input fed to the inflater a piece at a time, so that it holds no more
// than what one piece decodes to beyond the block (deflate: 1032 times).
const kInflatePiece = 1024;

// A zlib stream's first `most` bytes, through the platform's inflater.
async function inflate(input, most) {
  const out = new Uint8Array(most);
  let n = 0;
  const stream = new DecompressionStream('deflate');
  const writer = stream.writable.getWriter();
  const reader = stream.readable.getReader();
  (async () => {
    for (let i = 0; i < input.length; i += kInflatePiece) await writer.write(input.subarray(i, i + kInflatePiece));
    await writer.close();
  })().catch(() => {});  // the reader's failure says why
  while (n < most) {
    const { done, value } = await reader.read();
    if (done) break;
    const take = Math.min(value.length, most - n);
    out.set(value.subarray(0, take), n);
    n += take;
  }
  if (n === most) reader.cancel().catch(() => {});
  return out.subarray(0, n);
}

// An LZW stream's first `most` bytes (TIFF's: codes from the high bit,
// widths growing one code early).
function lzw(input, most) {
  const out = new Uint8Array(most);
  const prefix = new Uint16Array(4096), last = new Uint8Array(4096), first = new Uint8Array(4096);
  const length = new Uint16Array(4096);
  for (let c = 0; c < 256; c++) {
    last[c] = first[c] = c;
    length[c] = 1;
  }
  let n = 0, next = 258, width = 9, old = -1, bit = 0;
  const bits = input.length * 8;
  while (n < most && bit + width <= bits) {
    let code = 0;
    for (let k = 0; k < width; k++, bit++) code = (code << 1) | ((input[bit >> 3] >> (7 - (bit & 7))) & 1);
    if (code === 257) break;
    if (code === 256) {
      next = 258;
      width = 9;
      old = -1;
      continue;
    }
    let string = code, extra = -1;
    if (code >= next) {
      if (code !== next || old < 0) throw new Error(`LZW: code ${code} not in the table`);
      string = old;  // the old string and its own first byte
      extra = first[old];
    }
    const size = length[string] + (extra >= 0 ? 1 : 0);
    // Written back to front, what lies past `most` left out.
    let at = n + length[string] - 1;
    for (let c = string; ; c = prefix[c], at--) {
      if (at < most) out[at] = last[c];
      if (length[c] === 1) break;
    }
    if (extra >= 0 && n + size - 1 < most) out[n + size - 1] = extra;
    n = Math.min(most, n + size);
    if (old >= 0 && next < 4096) {
      prefix[next] = old;
      first[next] = first[old];
      last[next] = extra >= 0 ? extra : first[code];
      length[next] = length[old] + 1;
      next++;
    }
    old = code;
    if (next + 1 >= 1 << width && width < 12) width++;
  }
  return out.subarray(0, n);
}

// A PackBits stream's first `most` bytes (-128 being no operation, as in
// libtiff).
function packBits(input, most) {
  const out = new Uint8Array(most);
  let n = 0;
  for (let i = 0; i < input.length && n < most;) {
    const header = (input[i++] << 24) >> 24;
    if (header >= 0) {
      const take = Math.min(header + 1, input.length - i, most - n);
      out.set(input.subarray(i, i + take), n);
      n += take;
      i += header + 1;
    } else if (header !== -128 && i < input.length) {
      const take = Math.min(1 - header, most - n);
      out.fill(input[i++], n, n + take);
      n += take;
    }
  }
  return out.subarray(0, n);
}

const raw = (input, most) => input.subarray(0, most);

// The compressions an offset grid is stored with, by TIFF's code; others
// (JPEG, WebP, LERC, zstd) are refused before anything is decoded.
const kDecoders = new Map([[1, raw], [5, lzw], [8, inflate], [32946, inflate], [32773, packBits]]);

// A decoder pool for readRasters whose blocks decode to at most `most`
// bytes each, the reader's predictor applied after.
function boundedPool(GeoTIFF, decode, most) {
  class Bounded extends GeoTIFF.BaseDecoder {
    async decodeBlock(buffer) {
      const bytes = await decode(new Uint8Array(buffer), most);
      return bytes.byteOffset === 0 && bytes.byteLength === bytes.buffer.byteLength
        ? bytes.buffer
        : bytes.slice().buffer;
    }
  }
  return { bindParameters: (compression, parameters) => new Bounded(parameters) };
}

/**
 * The image's samples (two indices) as two Float64Arrays of width x length
 * (doubles hold every sample type's values as they are), rows as the
 * image stores them, decoded a strip or tile at a time.
 */
export async function readSamples(GeoTIFF, image, samples) {
  const compression = image.fileDirectory.getValue('Compression') || 1;
  const decode = kDecoders.get(compression);
  if (!decode) {
    throw new Error(`compression ${compression}, which an offset grid is not stored with `
      + '(none, LZW, deflate or PackBits)');
  }
  const width = image.getWidth(), length = image.getHeight();
  const tileWidth = image.getTileWidth(), tileLength = image.getTileHeight();
  if (!(tileWidth > 0 && tileLength > 0)) throw new Error('strip or tile size missing');
  const perPixel = image.planarConfiguration === 2
    ? Math.max(...samples.map((s) => image.getSampleByteSize(s)))
    : image.getBytesPerPixel();
  const planes = samples.map(() => new Float64Array(width * length));
  for (let y = 0; y < length; y += tileLength) {
    const most = image.getBlockHeight(y / tileLength) * tileWidth * perPixel;
    const pool = boundedPool(GeoTIFF, decode, most);
    for (let x = 0; x < width; x += tileWidth) {
      const window = [x, y, Math.min(width, x + tileWidth), Math.min(length, y + tileLength)];
      const got = await image.readRasters({ samples, interleave: false, window, pool });
      const columns = window[2] - x;
      for (let k = 0; k < planes.length; k++) {
        for (let r = 0; r < window[3] - y; r++) {
          planes[k].set(got[k].subarray(r * columns, (r + 1) * columns), (y + r) * width + x);
        }
      }
    }
  }
  return planes;
}

// Points that probe a grid, and every answer the package gives for them,
// laid out as test/native_points.c writes the native library's: shared by
// the node tests and the page the browser test drives.

// A small fixed generator, so that every run and both sides see the same
// points.
export function generator(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function nextUp(v) {
  const b = new Float64Array([v]);
  const u = new BigInt64Array(b.buffer);
  if (v === 0) return Number.MIN_VALUE;
  u[0] += v > 0 ? 1n : -1n;
  return b[0];
}

function nextDown(v) {
  return -nextUp(-v);
}

/**
 * count points over the grid's frame and a degree around it: random ones,
 * ones on the lattice lines (x or y a whole number of 1/s degree, and both;
 * s is S, and for a set, which has none, that of its finest lattice), on
 * the range's ends and a double either side, and the odd ones (NaN,
 * infinities, negative zero, huge values).
 */
export function probePoints(info, count, seed = 22, s = info.subdivisions) {
  const random = generator(seed);
  const { xMin, xMax, yMin, yMax } = info.bounds;
  const { xFirst, xLast, yFirst, yLast } = info.range;
  const x = new Float64Array(count), y = new Float64Array(count);
  const uniform = (lo, hi) => lo + (hi - lo) * random();
  const lattice = (lo, hi) => lo + Math.floor(random() * ((hi - lo) * s + 1)) / s;
  // NaNs go in by their bits below: an engine may give -NaN either sign.
  const odd = ['nan', '-nan', Infinity, -Infinity, -0, 0, 1e300, -1e300, 5e-324, 2 ** 31, -(2 ** 31)];
  const nanBits = { nan: 0x7ff8000000000000n, '-nan': 0xfff8000000000000n };
  const xBits = new BigUint64Array(x.buffer), yBits = new BigUint64Array(y.buffer);
  const ends = [xFirst, xLast, nextUp(xFirst), nextDown(xFirst), nextUp(xLast), nextDown(xLast)];
  const endsY = [yFirst, yLast, nextUp(yFirst), nextDown(yFirst), nextUp(yLast), nextDown(yLast)];
  for (let i = 0; i < count; i++) {
    const rx = uniform(xMin - 1, xMax + 1), ry = uniform(yMin - 1, yMax + 1);
    switch (i % 8) {
      case 0: case 1: case 2: x[i] = rx; y[i] = ry; break;
      case 3: x[i] = lattice(xMin - 1, xMax + 1); y[i] = ry; break;
      case 4: x[i] = rx; y[i] = lattice(yMin - 1, yMax + 1); break;
      case 5: x[i] = lattice(xMin, xMax); y[i] = lattice(yMin, yMax); break;
      case 6: {
        const k = Math.floor(random() * 4);
        x[i] = k & 1 ? ends[Math.floor(random() * ends.length)] : rx;
        y[i] = k & 2 ? endsY[Math.floor(random() * endsY.length)] : ry;
        break;
      }
      default: {
        const v = odd[Math.floor(random() * odd.length)];
        const [to, bits, other, value] = random() < 0.5 ? [x, xBits, y, ry] : [y, yBits, x, rx];
        if (typeof v === 'string') bits[i] = nanBits[v];
        else to[i] = v;
        other[i] = value;
      }
    }
  }
  return { x, y };
}

/** Points as native_points reads them: n x values, then n y values. */
export function pointBytes({ x, y }) {
  const out = new Uint8Array(16 * x.length);
  out.set(new Uint8Array(x.buffer, x.byteOffset, x.byteLength), 0);
  out.set(new Uint8Array(y.buffer, y.byteOffset, y.byteLength), x.byteLength);
  return out;
}

/** The points of pointBytes' bytes, bit for bit. */
export function pointsOf(bytes) {
  const n = bytes.length / 16;
  const copy = bytes.slice();
  return { x: new Float64Array(copy.buffer, 0, n), y: new Float64Array(copy.buffer, 8 * n, n) };
}

/** Every answer of the grid for the points, in native_points' layout. */
export function answers(grid, { x, y }) {
  const n = x.length;
  const doubles = new Float64Array(6 * n);
  const status = [new Int8Array(n), new Int8Array(n), new Int8Array(n)];
  const results = [
    grid.toMas(x, y, { status: status[0] }),
    grid.toGps(x, y, { exact: false, status: status[1] }),
    // The exact inverse is the default.
    grid.toGps(x, y, { status: status[2] }),
  ];
  results.flat().forEach((a, k) => doubles.set(a, k * n));
  const out = new Uint8Array(48 * n + 4 * n);
  out.set(new Uint8Array(doubles.buffer), 0);
  status.forEach((s, k) => out.set(new Uint8Array(s.buffer), 48 * n + k * n));
  out.set(grid.contains(x, y), 51 * n);
  return out;
}

const kParts = ['to Mas x', 'to Mas y', 'to GPS x', 'to GPS y', 'exact x', 'exact y'];
const kByteParts = ['to Mas status', 'to GPS status', 'exact status', 'contains'];

/**
 * null when the two answer buffers are the same bits, else what differs
 * first and how many values differ.
 */
export function firstDifference(got, expected, { x, y }) {
  const n = x.length;
  if (got.length !== expected.length) return `lengths ${got.length} and ${expected.length}`;
  const a = new BigUint64Array(got.buffer, got.byteOffset, 6 * n);
  const b = new BigUint64Array(expected.buffer.slice(expected.byteOffset, expected.byteOffset + 48 * n));
  let differing = 0, first = null;
  for (let i = 0; i < 6 * n; i++) {
    if (a[i] !== b[i]) {
      differing++;
      if (first === null) {
        const p = i % n;
        first = `${kParts[Math.floor(i / n)]} of point ${p} (${x[p]}, ${y[p]}): ` +
          `0x${a[i].toString(16)} against 0x${b[i].toString(16)}`;
      }
    }
  }
  for (let i = 48 * n; i < got.length; i++) {
    if (got[i] !== expected[i]) {
      differing++;
      if (first === null) {
        const p = (i - 48 * n) % n;
        first = `${kByteParts[Math.floor((i - 48 * n) / n)]} of point ${p} (${x[p]}, ${y[p]}): ` +
          `${got[i]} against ${expected[i]}`;
      }
    }
  }
  return first === null ? null : `${differing} values differ, the first: ${first}`;
}

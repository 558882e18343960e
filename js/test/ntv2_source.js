// NTv2 sources with nested subgrids, written here for the tests of grid
// sets: the importer makes a set of each, as no one lattice holds children
// that depart from their parents at their edges.

// The bytes of an NTv2 file (little-endian) holding the subgrids, in order.
export function ntv2(subgrids) {
  const records = subgrids.reduce((n, s) => n + 11 + s.shifts.length / 2, 11 + 1);
  const bytes = new Uint8Array(16 * records);
  const view = new DataView(bytes.buffer);
  let at = 0;
  const name = (text) => {
    for (let i = 0; i < 8; i++) bytes[at + i] = i < text.length ? text.charCodeAt(i) : 0x20;
    at += 8;
  };
  const int = (key, v) => { name(key); view.setInt32(at, v, true); at += 8; };
  const word = (key, v) => { name(key); name(v); };
  const real = (key, v) => { name(key); view.setFloat64(at, v, true); at += 8; };
  int('NUM_OREC', 11);
  int('NUM_SREC', 11);
  int('NUM_FILE', subgrids.length);
  word('GS_TYPE', 'SECONDS');
  word('VERSION', 'NTv2.0');
  word('SYSTEM_F', 'FROM');
  word('SYSTEM_T', 'TO');
  for (const key of ['MAJOR_F', 'MINOR_F', 'MAJOR_T', 'MINOR_T']) real(key, key.startsWith('MAJOR') ? 6378137 : 6356752.314);
  for (const s of subgrids) {
    word('SUB_NAME', s.name);
    word('PARENT', s.parent);
    word('CREATED', '');
    word('UPDATED', '');
    // Arc-seconds, longitudes positive west.
    real('S_LAT', s.south * 3600);
    real('N_LAT', (s.south + (s.rows - 1) * s.step) * 3600);
    real('E_LONG', -(s.west + (s.columns - 1) * s.step) * 3600);
    real('W_LONG', -s.west * 3600);
    real('LAT_INC', s.step * 3600);
    real('LONG_INC', s.step * 3600);
    int('GS_COUNT', s.shifts.length / 2);
    for (let i = 0; i < s.shifts.length; i += 2) {
      view.setFloat32(at, s.shifts[i], true);
      view.setFloat32(at + 4, s.shifts[i + 1], true);
      at += 16;
    }
  }
  name('END');
  return bytes;
}

// A subgrid of columns by rows nodes from (west, south) degrees, step
// degrees apart, its shifts in arc-seconds from lat(lon, lat) and
// east(lon, lat): rows from the south, each from the east, as NTv2 lists them.
export function subgrid(name, parent, west, south, step, columns, rows, lat, east) {
  const shifts = [];
  for (let r = 0; r < rows; r++)
    for (let c = columns - 1; c >= 0; c--) {
      const x = west + c * step, y = south + r * step;
      shifts.push(lat(x, y), -east(x, y));
    }
  return { name, parent, west, south, step, columns, rows, shifts };
}

const parentLat = (x, y) => 1.5 + 0.3 * Math.sin(x) + 0.2 * Math.cos(2 * y);
const parentEast = (x, y) => -3 + 0.4 * Math.cos(x + y);
// A surface of its own, a few tenths of an arc-second off the parent's.
const off = (base, amplitude, phase, shift) => (x, y) =>
  base(x, y) + amplitude * Math.sin(3 * x + phase) * Math.cos(2 * y) + shift;

// Three levels: a child off its parent at its edges, a grandchild off the
// child, and a sibling sharing the child's east edge.
export const nestedSource = () => ntv2([
  subgrid('PARENT', 'NONE', 10, 50, 0.5, 9, 7, parentLat, parentEast),
  subgrid('CHILD', 'PARENT', 11, 51, 0.125, 13, 9, off(parentLat, 0.3, 0.1, 0.2), off(parentEast, 0.4, 0.7, -0.3)),
  subgrid('GRAND', 'CHILD', 11.25, 51.25, 0.03125, 17, 9, off(parentLat, 0.2, 1.3, 0.6), off(parentEast, 0.25, 2.1, 0.1)),
  subgrid('SIBLING', 'PARENT', 12.5, 50.5, 0.25, 5, 5, off(parentLat, 0.5, 0.4, -0.4), off(parentEast, 0.3, 1.9, 0.5)),
]);

// A parent across the antimeridian, 170 E to 190 E, and a child off it
// from 178 E to 182 E.
export const datelineSource = () => ntv2([
  subgrid('PARENT', 'NONE', 170, -20, 1, 21, 11, parentLat, parentEast),
  subgrid('CHILD', 'PARENT', 178, -16, 0.25, 17, 9, off(parentLat, 0.2, 0, 0.3), off(parentEast, 0.1, 1, -0.5)),
]);

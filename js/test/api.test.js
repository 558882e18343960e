// The package's API around the conversions: failures with the C API's
// codes, the arguments it takes and refuses, what info reports.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { DravinError, openGrid, sourceFormat } from '../src/dravin.js';

const demo = readFileSync(fileURLToPath(new URL('../../data/demo.grid', import.meta.url)));
const tool = process.env.DRAVIN_TOOL;
const importedDir = process.env.DRAVIN_IMPORTED_GRIDS;

// A grid file's header with S, the record count and the bounds, big-endian.
function header(s, count, xMin, xMax, yMin, yMax) {
  const bytes = new Uint8Array(128);
  const view = new DataView(bytes.buffer);
  view.setInt32(0, s);
  view.setBigInt64(4, BigInt(count));
  [xMin, xMax, yMin, yMax].forEach((v, i) => view.setInt32(12 + 4 * i, v));
  return bytes;
}

test('a grid that does not open throws the loader\'s code and text', async () => {
  for (const [bytes, code] of [
    [new Uint8Array(0), 4], // DRAVIN_LOAD_HEADER_TRUNCATED
    [demo.subarray(0, 127), 4],
    [header(0, 10, 0, 1, 0, 1), 5], // DRAVIN_LOAD_SUBDIVISIONS_NOT_POSITIVE
    [header(1, 4, 1, 1, 0, 1), 7], // DRAVIN_LOAD_X_BOUNDS_EMPTY
    [demo.subarray(0, demo.length - 1), 11], // DRAVIN_LOAD_FILE_SHORTER_THAN_RECORDS
  ]) {
    await assert.rejects(openGrid(bytes), (e) => {
      assert.ok(e instanceof DravinError);
      assert.equal(e.code, code);
      assert.equal(e.api, 'grid');
      assert.ok(e.text.length > 0 && e.message.endsWith(e.text));
      return true;
    });
  }
  await assert.rejects(openGrid('demo.grid'), TypeError);
});

test('the bytes of a source the importer reads are named, with importGrid to make a grid of them', async () => {
  const laid = (...texts) => {
    const bytes = new Uint8Array(300);
    for (const [at, text] of texts) bytes.set(new TextEncoder().encode(text), at);
    return bytes;
  };
  const gsb = '/usr/share/proj/ntf_r93.gsb';
  for (const [format, bytes] of [
    ['NTv2', existsSync(gsb) ? readFileSync(gsb) : new TextEncoder().encode('NUM_OREC'.padEnd(200))],
    ['GeoTIFF', Uint8Array.from([0x49, 0x49, 42, 0, 8, 0, 0, 0, ...new Array(200).fill(0)])],
    ['GeoTIFF', Uint8Array.from([0x4d, 0x4d, 0, 43, ...new Array(200).fill(0)])], // big-endian BigTIFF
    ['NADCON', laid([56, 'NADGRD'])],
    // The importer's formats beyond the three this script once knew.
    ['NTv1', laid([0, 'HEADER'], [96, 'W GRID'])],
    ['CTable2', laid([0, 'CTABLE V2.0'])],
  ]) {
    await assert.rejects(openGrid(bytes), (e) => {
      assert.ok(e instanceof DravinError && e.api === 'grid' && e.code > 0, format);
      assert.match(e.message, new RegExp(`^cannot open grid: these are the bytes of a source grid in ${format} ` +
        'format, not of a grid file: make a grid of them with importGrid$'));
      return true;
    });
    assert.equal(await sourceFormat(bytes), format);
  }
  assert.equal(await sourceFormat(demo), null);
  // Other bytes that are no grid keep the loader's words.
  await assert.rejects(openGrid(new TextEncoder().encode('NUM_ORE'.padEnd(200))), (e) => !/importGrid/.test(e.message));
});

test('points come as Float64Arrays or plain arrays of the same length', async () => {
  const grid = await openGrid(demo);
  const x = [11.3, 20, NaN, 13.75], y = [51.2, 45, 51, 52.75];
  const [mx, my] = grid.toMas(x, y);
  assert.deepEqual(grid.toMas(Float64Array.from(x), Float64Array.from(y)), [mx, my]);
  assert.ok(mx instanceof Float64Array && my instanceof Float64Array && mx.length === 4);
  const status = new Int8Array(4);
  grid.toMas(x, y, { status });
  assert.deepEqual([...status], [0, 1, 1, 0]);
  assert.deepEqual([...grid.contains(x, y)], [1, 0, 0, 1]);
  // Outside and NaN pass through unchanged; inside the point moves.
  assert.deepEqual([mx[1], my[1]], [20, 45]);
  assert.ok(Number.isNaN(mx[2]) && my[2] === 51);
  assert.ok(mx[0] !== 11.3 && my[0] !== 51.2);
  // Back by the exact inverse, the default, within its tolerance.
  const [gx, gy] = grid.toGps(mx, my);
  assert.ok(Math.abs(gx[0] - 11.3) < 1e-11 && Math.abs(gy[0] - 51.2) < 1e-11);
  assert.deepEqual(grid.toMas([], []), [new Float64Array(0), new Float64Array(0)]);

  assert.throws(() => grid.toMas([1, 2], [3]), RangeError);
  assert.throws(() => grid.toMas(5, 6), TypeError);
  assert.throws(() => grid.toGps([1], [2], { status: new Int8Array(2) }), TypeError);
  grid.close();
  grid.close();
  assert.throws(() => grid.toMas([1], [2]), /closed/);
});

test('info reports the header, the range and the defined area', async () => {
  const grid = await openGrid(demo);
  const { info } = grid;
  assert.equal(info.subdivisions, 4);
  assert.equal(info.recordCount, 209);
  assert.deepEqual(info.bounds, { xMin: 10, xMax: 14, yMin: 50, yMax: 53 });
  assert.deepEqual(info.range, { xFirst: 10, xLast: 13.75, yFirst: 50, yLast: 52.75 });
  // No source extent: the defined area is the range.
  const a = info.definedArea;
  assert.deepEqual([a.west, a.east, a.south, a.north, a.fromSource], [10, 13.75, 50, 52.75, false]);
  assert.equal(info.names, null);
  grid.close();
});

test('an imported grid\'s info has its extent and systems, as the tool reads them', {
  skip: (!tool || !importedDir) && 'DRAVIN_TOOL and DRAVIN_IMPORTED_GRIDS not set',
}, async () => {
  const path = join(importedDir, 'BETA2007.grid');
  const grid = await openGrid(readFileSync(path));
  const said = execFileSync(tool, ['info', path]).toString();
  const [, west, east, south, north] = said.match(/defined area [^:]*: x (\S+) \.\. (\S+), y (\S+) \.\. (\S+) degrees/);
  const a = grid.info.definedArea;
  assert.deepEqual([a.west, a.east, a.south, a.north], [west, east, south, north].map(Number));
  assert.ok(a.fromSource && a.tolerance > 0 && !a.wrapsLongitude);
  // info puts each system's EPSG code after its name.
  const [, gps, mas] = said.match(/systems: GPS is (\S+)(?: \(EPSG:\d+\))?, Mas is (\S+)(?: \(EPSG:\d+\))? /);
  assert.deepEqual(grid.info.names, { gps, mas, gpsIsSourceTarget: false });
  grid.close();
});

test('convert picks the direction by the systems\' names or codes', {
  skip: !importedDir && 'DRAVIN_IMPORTED_GRIDS not set',
}, async () => {
  const grid = await openGrid(readFileSync(join(importedDir, 'BETA2007.grid')));
  assert.deepEqual([grid.info.names.gps, grid.info.names.mas], ['DHDN90', 'ETRS89']);
  const x = Float64Array.from({ length: 500 }, (_, i) => 6 + (i % 25) * 0.35);
  const y = Float64Array.from({ length: 500 }, (_, i) => 47.5 + Math.floor(i / 25) * 0.38);
  const mas = grid.toMas(x, y), gps = grid.toGps(x, y), one = grid.toGps(x, y, { exact: false });
  assert.notDeepEqual(gps, one);
  const { epsg } = grid.info;
  const cases = [[mas, { to: 'ETRS89' }], [mas, { from: 'dhdn90' }], [mas, { from: 'DHDN90', to: 'etrs89' }],
    [gps, { to: 'DHDN90' }], [gps, { from: 'ETRS89' }], [one, { from: 'ETRS89', exact: false }]];
  // Where the import recorded the codes; as the library reads a system's
  // text: a code alone as text, no leading zero.
  if (epsg.gps && epsg.mas) {
    cases.push([mas, { to: `EPSG:${epsg.mas}` }], [gps, { to: epsg.gps }], [mas, { to: String(epsg.mas) }]);
    assert.throws(() => grid.convert(x, y, { to: `EPSG:0${epsg.mas}` }), /neither/);
  }
  for (const [want, options] of cases) assert.deepEqual(grid.convert(x, y, options), want, JSON.stringify(options));
  for (const [options, error, words] of [
    [{ to: 'WGS84' }, RangeError, /^to WGS84 is neither of the grid's systems, DHDN90.* and ETRS89/],
    [{ from: 'ETRS89', to: 'etrs89' }, RangeError, /same system/],
    [{ to: 4326 }, RangeError, /neither/],
    [{ to: true }, TypeError, /name or EPSG code/],
    [{}, TypeError, /from or to/],
  ])
    assert.throws(() => grid.convert([11], [51], options), (e) => e instanceof error && words.test(e.message));
  grid.close();
  const plain = await openGrid(demo);
  assert.throws(() => plain.convert([11.3], [51.2], { to: 'ETRS89' }), /names no systems/);
  plain.close();
});

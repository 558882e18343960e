// importGrid of GeoTIFF sources, decoded by the npm package geotiff,
// against the tool's `dravin import` of the same files (libtiff): the same
// bytes, the same refusals with the same messages.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { deflateSync } from 'node:zlib';

import * as GeoTIFF from 'geotiff';

import { DravinError, importGrid } from '../src/dravin.js';
import { forgedTiff, lzwZeros } from './forged_tiff.js';

const tool = process.env.DRAVIN_TOOL;
const sourcesDir = process.env.DRAVIN_GEOTIFF_SOURCES;
const hostileDir = fileURLToPath(new URL('../../tests/fuzz/regressions/geotiff', import.meta.url));
const skip = (!tool || !sourcesDir) && 'DRAVIN_TOOL and DRAVIN_GEOTIFF_SOURCES not set';
// DRAVIN_UNKNOWN_FORMAT, DRAVIN_SOURCE_DAMAGED, DRAVIN_TOO_LARGE, DRAVIN_NOT_FAITHFUL.
const kRefusals = [-5, -6, -7, -8];

// The tool's import of path: its grid's bytes, or its last line of refusal.
function toolImport(path, args = []) {
  const dir = mkdtempSync(join(tmpdir(), 'dravin-geotiff-'));
  try {
    const out = join(dir, 'out.grid');
    const run = spawnSync(tool, ['import', path, out, ...args]);
    if (run.status === 0) return { bytes: readFileSync(out) };
    return { refusal: run.stderr.toString().trim().split('\n').pop() };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

const tiffs = (dir) => (dir && existsSync(dir) ? readdirSync(dir).filter((f) => f.endsWith('.tif')).sort() : []);

// PROJ's grids as GeoTIFFs, strips and tiles, longitudes east and west,
// nested subgrids (one lattice, and grid sets), and the variants: no TYPE,
// radians, degrees, bands without descriptions, an image of accuracies,
// overviews, a named top-level image inside another, scaled integers,
// float64, rows from the south; BigTIFF, big-endian, LZW,
// pixel-interleaved small tiles; and the two with a node without data,
// which both refuse.
const kRefusedSources = new Set(['ntf_r93-int16-nodata-node.tif', 'ntf_r93-nan-node.tif']);
for (const name of tiffs(sourcesDir)) {
  test(`importGrid of ${name} gives the tool's bytes or its refusal`, { skip }, async () => {
    const path = join(sourcesDir, name);
    const made = toolImport(path);
    if (kRefusedSources.has(name)) {
      assert.ok(made.refusal, `the tool imported ${name}`);
      await assert.rejects(importGrid(readFileSync(path), { geotiff: GeoTIFF }), (e) => {
        assert.ok(e instanceof DravinError && kRefusals.includes(e.code), `${name}: ${e}`);
        assert.ok(made.refusal.endsWith(`: ${e.text}`), `${made.refusal} against ${e.text}`);
        return true;
      });
      return;
    }
    assert.ok(made.bytes, `the tool refused ${name}: ${made.refusal}`);
    const bytes = await importGrid(readFileSync(path), { geotiff: GeoTIFF });
    assert.ok(Buffer.from(bytes).equals(made.bytes), name);
  });
}

test('importGrid of a GeoTIFF takes the tool\'s options, and finds the reader itself', { skip }, async () => {
  const path = join(sourcesDir, 'ntf_r93.tif');
  for (const [args, options] of [
    [['-S', '40', '--fill', 'zero', '--margin', '3'], { subdivisions: 40, fill: 'zero', marginCells: 3 }],
    [['--gps', 'target', '--max-error', '50'], { gps: 'target', maxErrorMetres: 0.05 }],
  ]) {
    // Without the option geotiff: the installed package.
    const bytes = await importGrid(readFileSync(path), options);
    assert.ok(Buffer.from(bytes).equals(toolImport(path, args).bytes), args.join(' '));
  }
  // A record limit below what the source needs: the importer's refusal.
  const few = toolImport(path, ['--max-records', '1000']);
  await assert.rejects(importGrid(readFileSync(path), { maxRecords: 1000 }), (e) => {
    assert.ok(e instanceof DravinError && kRefusals.includes(e.code));
    assert.ok(few.refusal.endsWith(e.text), `${few.refusal} against ${e.text}`);
    return true;
  });
});

// Files the JavaScript reader itself refuses to decode, where libtiff reads
// on or refuses for its own reasons: a damaged deflate stream, a strip past
// the end, a deflate stream with a wrong checksum (which libtiff, stopping
// at the last sample, never checks), a tag of a type TIFF does not have.
const kReaderRefuses = new Map([
  ['deflate-data-damaged.tif', /^GeoTIFF: image 1: samples unreadable \(invalid block type\)$/],
  ['strip-past-the-end.tif', /^GeoTIFF: image 1: samples unreadable \(/],
  ['imported-as-a-grid-set.tif', /^GeoTIFF: image 2: samples unreadable \(incorrect data check\)$/],
  ['frame-records-past-64-bits', /^GeoTIFF: Invalid field type: 29$/],
]);

test('hostile GeoTIFFs are refused as the tool refuses them, with its messages', { skip }, async () => {
  const names = readdirSync(hostileDir).sort();
  assert.ok(names.length >= 10);
  for (const name of names) {
    const path = join(hostileDir, name);
    const made = toolImport(path);
    const pattern = kReaderRefuses.get(name);
    await assert.rejects(importGrid(readFileSync(path), { geotiff: GeoTIFF }), (e) => {
      assert.ok(e instanceof DravinError && e.api === 'import' && kRefusals.includes(e.code), `${name}: ${e}`);
      if (pattern) assert.match(e.text, pattern, name);
      else assert.ok(made.refusal?.endsWith(`: ${e.text}`), `${name}: ${made.refusal} against ${e.text}`);
      return true;
    }, name);
  }
});

test('a GeoTIFF the reader can\'t take is refused with the reader\'s reason', async () => {
  const tiff = Uint8Array.from([0x49, 0x49, 42, 0, 8, 0, 0, 0]);
  const broken = { fromArrayBuffer: async () => { throw new Error('no such reader'); } };
  await assert.rejects(importGrid(tiff, { geotiff: broken }), (e) => {
    assert.ok(e instanceof DravinError && e.code === -6);
    assert.equal(e.text, 'GeoTIFF: no such reader');
    return true;
  });
  // Eight bytes whose first directory lies past their end: the reader's
  // reason, as the source's damage.
  await assert.rejects(importGrid(tiff, { geotiff: GeoTIFF }), (e) => {
    assert.ok(e instanceof DravinError && e.code === -6 && /^GeoTIFF: ./.test(e.text), String(e));
    return true;
  });
});

// Forged files of a few kB whose every strip or tile is one stream of
// zeros decoding to megabytes: each block is decoded into what it holds, as
// libtiff decodes, so the import gives the tool's grid (or its refusal) in
// a fraction of a second and some megabytes, where decoding each stream
// whole took 0.5 to 31 seconds and 69 to 714 MiB (measured once with
// import_peak.mjs).  A compression no grid is stored with is refused
// before anything is decoded.
test('strips and tiles whose streams decode past their size cost what the image holds', { skip }, () => {
  const zeros = deflateSync(Buffer.alloc(4 << 20), { level: 9 });  // 4 kB
  const packBits = Uint8Array.from({ length: 4096 }, (_, i) => (i % 2 ? 0 : 0x81));
  const image = { width: 64, length: 64 };
  const cases = [
    ['deflate strips', { compression: 8, stream: zeros }],
    ['deflate strips, Adobe\'s code', { compression: 32946, stream: zeros, rowsPerStrip: 5 }],
    ['LZW strips', { compression: 5, stream: lzwZeros() }],
    ['PackBits strips', { compression: 32773, stream: packBits }],
    ['deflate tiles', { compression: 8, stream: zeros, tile: [16, 16] }],
    ['a tile larger than the image', { compression: 8, stream: zeros, tile: [2048, 2048] }],
    ['zstd', { compression: 50000, stream: zeros }],
  ];
  const dir = mkdtempSync(join(tmpdir(), 'dravin-forged-'));
  try {
    for (const [name, layout] of cases) {
      const path = join(dir, 'forged.tif');
      const data = forgedTiff({ ...image, ...layout });
      assert.ok(data.length < 8000, name);
      writeFileSync(path, data);
      const peak = spawnSync(process.execPath, [fileURLToPath(new URL('import_peak.mjs', import.meta.url)), path]);
      const got = JSON.parse(peak.stdout.toString());
      assert.ok(got.peakGrowthMiB < 48 && got.ms < 5000, `${name}: ${got.ms} ms, ${got.peakGrowthMiB} MiB more`);
      const made = toolImport(path);
      if (layout.compression === 50000) {
        assert.equal(got.refusal, 'GeoTIFF: image 1: samples unreadable (compression 50000, which an offset grid '
          + 'is not stored with (none, LZW, deflate or PackBits))', name);
      } else if (made.bytes) {
        assert.ok(got.bytes && Buffer.from(got.bytes, 'base64').equals(made.bytes), `${name}: ${got.refusal}`);
      } else {
        assert.ok(got.refusal && made.refusal.endsWith(`: ${got.refusal}`), `${name}: ${made.refusal} / ${got.refusal}`);
      }
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

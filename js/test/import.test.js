// importGrid against the tool's `dravin import`, byte for byte, on PROJ's
// NTv2 grids and with options; and what it refuses.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';

import { DravinError, importGrid, openGrid } from '../src/dravin.js';

const tool = process.env.DRAVIN_TOOL;
const importedDir = process.env.DRAVIN_IMPORTED_GRIDS;
const ntv2Dir = '/usr/share/proj';
// The statuses of a source refused for what it holds (DRAVIN_STATUS_REFUSED):
// DRAVIN_UNKNOWN_FORMAT, DRAVIN_SOURCE_DAMAGED, DRAVIN_TOO_LARGE, DRAVIN_NOT_FAITHFUL.
const kRefusals = [-5, -6, -7, -8];
const skip = (!tool || !importedDir) && 'DRAVIN_TOOL and DRAVIN_IMPORTED_GRIDS not set';
const sources = existsSync(ntv2Dir) ? readdirSync(ntv2Dir).filter((f) => f.endsWith('.gsb')).sort() : [];

for (const name of sources) {
  test(`importGrid of ${name} is the tool's import`, { skip }, async () => {
    const source = readFileSync(join(ntv2Dir, name));
    const made = join(importedDir, `${basename(name, '.gsb')}.grid`);
    if (existsSync(made)) {
      assert.ok(Buffer.from(await importGrid(source)).equals(readFileSync(made)));
      return;
    }
    // The tool refused it: the same refusal, with the same message.
    const said = spawnSync(tool, ['import', join(ntv2Dir, name), join(tmpdir(), 'refused.grid')]).stderr.toString();
    await assert.rejects(importGrid(source), (e) => {
      assert.ok(e instanceof DravinError && e.api === 'import' && kRefusals.includes(e.code));
      assert.ok(said.trim().endsWith(e.text), `${said} against ${e.text}`);
      return true;
    });
  });
}

test('importGrid takes the tool\'s options', { skip }, async () => {
  const path = join(ntv2Dir, 'ntf_r93.gsb');
  const dir = mkdtempSync(join(tmpdir(), 'dravin-import-'));
  try {
    for (const [args, options] of [
      [['-S', '40'], { subdivisions: 40 }],
      [['--fill', 'zero', '--margin', '3'], { fill: 'zero', marginCells: 3 }],
      [['--fill', 'edge'], { fill: 'edge' }],
      [['--gps', 'target', '--max-error', '50'], { gps: 'target', maxErrorMetres: 0.05 }],
    ]) {
      const out = join(dir, 'out.grid');
      execFileSync(tool, ['import', path, out, ...args], { stdio: 'ignore' });
      const bytes = await importGrid(readFileSync(path), options);
      assert.ok(Buffer.from(bytes).equals(readFileSync(out)), args.join(' '));
    }
    const grid = await openGrid(await importGrid(readFileSync(path), { gps: 'target', maxErrorMetres: 0.05 }));
    assert.equal(grid.info.names.gpsIsSourceTarget, true);
    grid.close();
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('importGrid refuses what is no grid it can read, with the importer\'s code and message', async () => {
  const ntv2 = existsSync(join(ntv2Dir, 'BETA2007.gsb')) ? readFileSync(join(ntv2Dir, 'BETA2007.gsb')) : null;
  const tiff = Uint8Array.from([0x49, 0x49, 42, 0, 8, 0, 0, 0, ...new Array(200).fill(0)]);
  for (const [bytes, code, text, options] of [
    [new Uint8Array(100), -5, /neither NTv2/], // DRAVIN_UNKNOWN_FORMAT
    // A TIFF whose one directory is empty (DRAVIN_SOURCE_DAMAGED).
    [tiff, -6, /^GeoTIFF: image 1: the first image has fewer than two samples per pixel$/],
    // Options that are no whole number of their C type: refused, not wrapped
    // round to 3 or cut to 2 (DRAVIN_BAD_ARGUMENT).
    [new Uint8Array(100), -1, /marginCells is out of range/, { marginCells: 2 ** 32 + 3 }],
    [new Uint8Array(100), -1, /subdivisions is out of range/, { subdivisions: 2.5 }],
    ...(ntv2 ? [[ntv2.subarray(0, 500), -6, /file ends inside/]] : []), // DRAVIN_SOURCE_DAMAGED
    ...(ntv2 ? [[ntv2, -8, /./, { maxErrorMetres: 1e-12 }]] : []), // DRAVIN_NOT_FAITHFUL
    // More memory than a WebAssembly module can have (a loaded grid of 4.5
    // GB; the import never holds the loaded grid and its bytes at once):
    // DRAVIN_OUT_OF_MEMORY.
    ...(ntv2 ? [[ntv2, -4, /out of memory/, { subdivisions: 1300, maxRecords: 1e10 }]] : []),
  ]) {
    await assert.rejects(importGrid(bytes, options), (e) => {
      assert.ok(e instanceof DravinError && e.api === 'import');
      assert.equal(e.code, code);
      assert.match(e.text, text);
      return true;
    });
  }
  await assert.rejects(importGrid(new Uint8Array(8), { fill: 'nearest' }), TypeError);
  await assert.rejects(importGrid([1, 2, 3]), TypeError);
  // The module goes on after a refusal.
  if (ntv2) assert.ok((await importGrid(ntv2)).length > 128);
});

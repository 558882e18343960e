// Grid sets in the WebAssembly build: nested NTv2 sources made sets by the
// tool and by importGrid, the same bytes, opened and converted through with
// the native library's bits; the finest member answers, across the
// antimeridian too.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { DravinError, importGrid, openGrid } from '../src/dravin.js';
import { datelineSource, nestedSource } from './ntv2_source.js';
import { native, nativeAnswers } from './native_answers.js';
import { answers, firstDifference, probePoints } from './points.js';

const tool = process.env.DRAVIN_TOOL;
const skip = (!native || !tool) && 'DRAVIN_NATIVE_POINTS and DRAVIN_TOOL not set';
const kSetMark = [0x89, 0x44, 0x47, 0x53, 0x45, 0x54, 0x0d, 0x0a];
const kPoints = 120001;

// A node of each member, x and y, and the longitude the source gives it
// where that is another: a lookup on a node gives the node's shift.
const cases = {
  nested: {
    source: nestedSource,
    members: 4,
    nodes: [
      ['PARENT', 13.5, 52.5], ['CHILD', 12.25, 51.75], ['GRAND', 11.5, 51.375], ['SIBLING', 13.25, 50.75],
    ],
  },
  // West of the antimeridian, as 185 E and 181 E are in the source.
  dateline: { source: datelineSource, members: 2, nodes: [['PARENT', -175, -12, 185], ['CHILD', -179, -15.5, 181]] },
};

for (const [name, { source, members, nodes }] of Object.entries(cases)) {
  test(`a set made of the ${name} source by the tool and by importGrid converts with the native bits`, { skip },
    async () => {
      const dir = mkdtempSync(join(tmpdir(), 'dravin-set-'));
      try {
        const gsb = source();
        writeFileSync(join(dir, 'source.gsb'), gsb);
        const path = join(dir, 'tool.set');
        execFileSync(tool, ['import', join(dir, 'source.gsb'), path], { stdio: 'ignore' });
        const made = await importGrid(gsb);
        assert.deepEqual([...made.subarray(0, 8)], kSetMark);
        assert.ok(Buffer.from(made).equals(readFileSync(path)), 'importGrid gives the tool\'s bytes');

        const said = execFileSync(tool, ['info', path]).toString();
        const records = [...said.matchAll(/^member \d+: .*, (\d+) records$/gm)].map((m) => Number(m[1]));
        assert.equal(records.length, members);
        for (const bytes of [made, readFileSync(path)]) {
          const grid = await openGrid(bytes);
          try {
            // A set has no S, and names the source's systems.
            assert.equal(grid.info.subdivisions, 0);
            assert.equal(grid.info.recordCount, records.reduce((a, b) => a + b));
            assert.deepEqual(grid.info.names, { gps: 'FROM', mas: 'TO', gpsIsSourceTarget: false });

            // Its finest member has 32 nodes a degree.
            const points = probePoints(grid.info, kPoints, 22, 32);
            assert.equal(firstDifference(answers(grid, points), nativeAnswers(path, points), points), null);
            // By name, the directions' own bits.
            const some = { x: points.x.slice(0, 5000), y: points.y.slice(0, 5000) };
            assert.deepEqual(grid.convert(some.x, some.y, { to: 'to' }), grid.toMas(some.x, some.y));
            assert.deepEqual(grid.convert(some.x, some.y, { from: 'TO' }), grid.toGps(some.x, some.y));
            assert.throws(() => grid.convert([1], [2], { to: 'WGS84' }), /neither.*FROM.*TO/);
            const inside = grid.contains(points.x, points.y).reduce((a, b) => a + b, 0);
            assert.ok(inside > kPoints / 8 && inside < kPoints - kPoints / 16, `${inside} points inside`);
          } finally {
            grid.close();
          }
        }

        // Each member answers on its own nodes with its own shift, there
        // and back.
        const grid = await openGrid(made);
        const recorded = shiftsAt(gsb);
        for (const [member, x, y, sourceX = x] of nodes) {
          const [lat, west] = recorded.get(`${member} ${sourceX} ${y}`);
          const [[mx], [my]] = grid.toMas([x], [y]);
          assert.ok(Math.abs(mx - (x - west / 3600)) < 1e-9 && Math.abs(my - (y + lat / 3600)) < 1e-9,
            `${member} at ${x} ${y}: ${mx} ${my}`);
          const [[gx], [gy]] = grid.toGps([mx], [my]);
          assert.ok(Math.abs(gx - x) < 1e-9 && Math.abs(gy - y) < 1e-9, `${member} back: ${gx} ${gy}`);
        }
        grid.close();
      } finally {
        rmSync(dir, { recursive: true, force: true });
      }
    });
}

// The shifts an NTv2 source records at each node: 'NAME x y' to [lat, west].
function shiftsAt(gsb) {
  const view = new DataView(gsb.buffer, gsb.byteOffset, gsb.byteLength);
  const text = (at) => new TextDecoder().decode(gsb.subarray(at, at + 8)).trim();
  const out = new Map();
  for (let at = 16 * 11; text(at) === 'SUB_NAME'; ) {
    const real = (k) => view.getFloat64(at + 16 * k + 8, true) / 3600;
    const [south, west, step] = [real(4), -real(7), real(8)];
    const columns = Math.round((-real(6) - west) / step) + 1;
    const count = view.getInt32(at + 16 * 10 + 8, true);
    for (let i = 0; i < count; i++) {
      const x = west + (columns - 1 - (i % columns)) * step, y = south + Math.floor(i / columns) * step;
      const r = at + 16 * 11 + 16 * i;
      out.set(`${text(at + 8)} ${x} ${y}`, [view.getFloat32(r, true), view.getFloat32(r + 4, true)]);
    }
    at += 16 * 11 + 16 * count;
  }
  return out;
}

// A set an older tool wrote, of the nested source: no systems named, the
// same answers as the set that names them.
test('a set written before sets named their systems opens, names none and converts as before', async () => {
  const old = await openGrid(readFileSync(new URL('../../tests/import/grids/disagreeing-unnamed.set', import.meta.url)));
  const named = await openGrid(await importGrid(nestedSource()));
  try {
    assert.equal(old.info.names, null);
    assert.throws(() => old.convert([11.3], [51.3], { to: 'TO' }), /names no systems/);
    const points = probePoints(named.info, 20001, 23, 32);
    assert.deepEqual(answers(old, points), answers(named, points));
  } finally {
    old.close();
    named.close();
  }
});

test('a damaged set throws the loader\'s code for it', async () => {
  const set = await importGrid(nestedSource());
  for (const bytes of [set.subarray(0, set.length - 1), set.subarray(0, 300)]) {
    await assert.rejects(openGrid(bytes), (e) => {
      assert.ok(e instanceof DravinError && e.api === 'grid');
      assert.equal(e.code, 19); // DRAVIN_LOAD_SET_DAMAGED
      assert.ok(e.text.length > 0 && e.message.endsWith(e.text));
      return true;
    });
  }
});

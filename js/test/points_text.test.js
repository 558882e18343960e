// The demo page's text of points against the tool's `dravin convert`, byte
// for byte (js/run-tests.sh names the tool in the environment).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { openGrid } from '../src/dravin.js';
import { readPoints, writePoints } from '../demo/points_text.js';
import { generator } from './points.js';

const tool = process.env.DRAVIN_TOOL;
const demo = fileURLToPath(new URL('../../data/demo.grid', import.meta.url));

function convertWithTool(text, args) {
  const dir = mkdtempSync(join(tmpdir(), 'dravin-text-'));
  try {
    writeFileSync(join(dir, 'points'), text);
    return execFileSync(tool, ['convert', '-g', demo, '-q', ...args, join(dir, 'points')], { stdio: ['ignore', 'pipe', 'ignore'] }).toString();
  } catch (e) {
    return e.stdout.toString(); // a failed line makes the status 1
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

async function convertHere(text, { inverse = false, exact = false, decimals = null } = {}) {
  const grid = await openGrid(readFileSync(demo));
  const read = readPoints(text);
  const status = new Int8Array(read.x.length);
  const [x, y] = inverse ? grid.toGps(read.x, read.y, { exact, status }) : grid.toMas(read.x, read.y);
  grid.close();
  return writePoints(read, x, y, decimals, status);
}

const lines = [
  'lon lat name', '# a comment', '', '  10.5   50.5  rest of  line ', '11,51,a,b', 'lon lat', '11.3\t51.2',
  '-0 51', '1e400 51', '1e-400 51', '5e-324 51', '+11 51.5', '.5 51', '5. 51', '13.75 52.75', '1.5e1 5.1e1 x', '11.3 51.2\r', '20 45 outside',
];
const csv = ['lon,lat,name', 'x,y', '11,51,a', ' 11 , 51 ,x', '11,51\r', '12.5,52.25', 'nan,51', '12,52'];

const skip = !tool && 'DRAVIN_TOOL not set';
for (const [name, text] of [['blank-separated', lines.join('\n') + '\n'], ['comma-separated', csv.join('\n')],
  ['CR-ended', ['11 51', '# c', '12.5 52.5 x', ''].join('\r')]]) {
  test(`${name} lines come out as the tool writes them`, { skip }, async () => {
    for (const [args, options] of [
      [['-d', '9'], { decimals: 9 }],
      [[], {}],
      [['-I', '--exact', '-d', '12'], { inverse: true, exact: true, decimals: 12 }],
      [['-I', '-d', '0'], { inverse: true, decimals: 0 }],
    ])
      assert.equal(await convertHere(text, options), convertWithTool(text, args), args.join(' '));
  });
}

test('numbers are written as std::to_chars writes them', { skip }, async () => {
  // Points outside the grid come back unchanged (x - 0 keeps the sign of
  // zero), so the tool's text of these values is its number formatting.
  const values = [0, -0, 1e-7, 1e-4, 0.0001234, 123456789012345680000, 1e21, 5e-324, 0.5, 2.5, 1.0009765625,
    -1.0009765625, 0.1 + 0.2, 1 / 3, 12345.678, 100, 1e15, 1e16, 1.7976931348623157e308];
  const random = generator(7);
  for (let i = 0; i < 300; i++) values.push((random() - 0.5) * 10 ** Math.floor(random() * 40 - 20));
  const text = values.map((v) => `${v} 1000`).join('\n') + '\n';
  for (const d of [null, 0, 3, 9, 17]) {
    const args = d === null ? ['-I'] : ['-I', '-d', String(d)];
    assert.equal(await convertHere(text, { inverse: true, decimals: d }), convertWithTool(text, args), args.join(' '));
  }
});

// The WebAssembly build against the native library, bit for bit, on the
// demo grid and on the grids imported from PROJ's data (js/run-tests.sh
// builds the native side and names it in the environment).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { openGrid } from '../src/dravin.js';
import { native, nativeAnswers } from './native_answers.js';
import { answers, firstDifference, probePoints } from './points.js';

const importedDir = process.env.DRAVIN_IMPORTED_GRIDS;
const demo = fileURLToPath(new URL('../../data/demo.grid', import.meta.url));
const grids = [demo, ...(importedDir ? readdirSync(importedDir).filter((f) => f.endsWith('.grid')).sort()
  .map((f) => join(importedDir, f)) : [])];
// Odd, so that the last block of every call ends with a point the lanes
// leave to the scalar lookup.
const kPoints = 120001;

for (const path of grids) {
  test(`same bits as the native library on ${path}`, { skip: !native && 'DRAVIN_NATIVE_POINTS not set' }, async () => {
    const grid = await openGrid(readFileSync(path));
    try {
      const points = probePoints(grid.info, kPoints);
      assert.equal(firstDifference(answers(grid, points), nativeAnswers(path, points), points), null);
      // The probe reaches every case: inside and outside, NaN.
      const inside = grid.contains(points.x, points.y).reduce((a, b) => a + b, 0);
      assert.ok(inside > kPoints / 8 && inside < kPoints - kPoints / 16, `${inside} points inside`);
      assert.ok(points.x.some(Number.isNaN) && points.y.some(Number.isNaN));
    } finally {
      grid.close();
    }
  });
}

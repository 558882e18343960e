// The native library's answers for points, from test/native_points.c (named
// by DRAVIN_NATIVE_POINTS), in node: the tests compare the package's with
// them, bit for bit.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { pointBytes } from './points.js';

export const native = process.env.DRAVIN_NATIVE_POINTS;

/** native_points' answers on the grid or set at path for the points. */
export function nativeAnswers(path, points) {
  const dir = mkdtempSync(join(tmpdir(), 'dravin-bits-'));
  try {
    writeFileSync(join(dir, 'points'), pointBytes(points));
    execFileSync(native, [path, join(dir, 'points'), join(dir, 'expected')]);
    return new Uint8Array(readFileSync(join(dir, 'expected')));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

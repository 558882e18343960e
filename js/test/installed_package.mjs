// The package as npm installs it, from its tarball: `dravin` by name, its
// modules found beside it, giving what the source tree gives.  Run by
// js/run-tests.sh from a project that installed it.
//   node installed_package.mjs DEMO.grid SOURCE_TREE/src/dravin.js
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { pathToFileURL } from 'node:url';

import { importGrid, openGrid } from 'dravin';

const tree = await import(pathToFileURL(process.argv[3]));
assert.notEqual(tree.openGrid, openGrid);
const bytes = readFileSync(process.argv[2]);
const installed = await openGrid(bytes), local = await tree.openGrid(bytes);
const x = [11.3, 12.9, 20], y = [51.2, 52.1, 45];
assert.deepEqual(installed.toMas(x, y), local.toMas(x, y));
assert.notDeepEqual(installed.toMas(x, y), [Float64Array.from(x), Float64Array.from(y)]);
// GeoTIFF's reader is no dependency of the package: without it, importGrid
// says what to install.
await assert.rejects(importGrid(Uint8Array.from([0x49, 0x49, 42, 0, 8, 0, 0, 0])),
  /cannot import grid: GeoTIFF: .*npm install geotiff/);
console.log('the installed package converts as the source tree does');

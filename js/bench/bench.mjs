// The package's benchmark under node: toMas against proj4js's nadgrid
// forward on the same grid (BETA2007, imported) and points, the time to
// open that grid, and the module's size.  Prints each figure beside its
// goal; exits 1 only for the size, the one figure the machine can't sway.
//
//   node bench/bench.mjs [BETA2007.gsb] [BETA2007.grid]
// The grid defaults to importGrid's of the .gsb (itself by default PROJ's,
// /usr/share/proj/BETA2007.gsb).
import { readFileSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import { fileURLToPath } from 'node:url';
import proj4 from 'proj4';

import { importGrid, openGrid } from '../src/dravin.js';
import { generator } from '../test/points.js';

const gsbPath = process.argv[2] ?? '/usr/share/proj/BETA2007.gsb';
const gsb = readFileSync(gsbPath);
const gridBytes = process.argv[3] ? new Uint8Array(readFileSync(process.argv[3])) : await importGrid(gsb);
const kPoints = 1000000;
const kRuns = 15;

function best(run) {
  let t = Infinity;
  for (let i = 0; i < kRuns; i++) {
    const start = performance.now();
    run();
    t = Math.min(t, performance.now() - start);
  }
  return t;
}

function median(values) {
  const v = [...values].sort((a, b) => a - b);
  return v[Math.floor(v.length / 2)];
}

const verdict = (met) => (met ? 'met' : 'NOT MET');

// The module.
const wasm = readFileSync(fileURLToPath(new URL('../dist/dravin.wasm', import.meta.url)));
const gzipped = gzipSync(wasm, { level: 9 }).length;
const sizeMet = gzipped <= 20 * 1024;
console.log(`dravin.wasm: ${wasm.length} bytes, ${gzipped} gzipped (goal <= 20480): ${verdict(sizeMet)}`);

// Opening: the first open instantiates the module; then the median of many.
let start = performance.now();
const grid = await openGrid(gridBytes);
const firstOpen = performance.now() - start;
const opens = [];
for (let i = 0; i < 50; i++) {
  start = performance.now();
  (await openGrid(gridBytes)).close();
  opens.push(performance.now() - start);
}
const openMs = median(opens);
console.log(`openGrid(${gsbPath.replace(/.*\//, '').replace(/\.gsb$/, '.grid')}, ${gridBytes.length} bytes): ` +
  `median ${openMs.toFixed(2)} ms of 50 (goal <= 5): ${verdict(openMs <= 5)}; the first, with the module: ` +
  `${firstOpen.toFixed(1)} ms`);

// Points spread over the defined area, where both give an answer.
const a = grid.info.definedArea;
const random = generator(21);
const x = new Float64Array(kPoints), y = new Float64Array(kPoints);
for (let i = 0; i < kPoints; i++) {
  x[i] = a.west + (a.east - a.west) * random();
  y[i] = a.south + (a.north - a.south) * random();
}

proj4.nadgrid('BETA2007', gsb.buffer.slice(gsb.byteOffset, gsb.byteOffset + gsb.byteLength));
// Into WGS84 after the shift, proj4 skips the geocentric step: the
// transform is the grid shift alone.
const converter = proj4('+proj=longlat +ellps=bessel +nadgrids=BETA2007 +no_defs', 'WGS84');
const px = new Float64Array(kPoints), py = new Float64Array(kPoints);
const proj4Ms = best(() => {
  for (let i = 0; i < kPoints; i++) {
    const p = converter.forward([x[i], y[i]]);
    px[i] = p[0];
    py[i] = p[1];
  }
});
let mas;
const dravinMs = best(() => { mas = grid.toMas(x, y); });

let largest = 0;
for (let i = 0; i < kPoints; i++)
  largest = Math.max(largest, Math.abs(mas[0][i] - px[i]), Math.abs(mas[1][i] - py[i]));
const ratio = proj4Ms / dravinMs;
const rate = (ms) => `${(kPoints / ms / 1000).toFixed(2)} M points/s`;
console.log(`toMas, ${kPoints} points, best of ${kRuns}: ${dravinMs.toFixed(1)} ms (${rate(dravinMs)})`);
console.log(`proj4 ${proj4.version ?? ''} nadgrid forward, the same points: ${proj4Ms.toFixed(1)} ms (${rate(proj4Ms)})`);
console.log(`ratio ${ratio.toFixed(1)}x (goal >= 10): ${verdict(ratio >= 10)}; ` +
  `largest difference between the two ${largest.toExponential(2)} degrees`);
grid.close();
process.exitCode = sizeMet ? 0 : 1;

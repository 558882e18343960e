// Imports one GeoTIFF in a fresh process and prints, as JSON, the grid's
// bytes (base64) or the refusal, and how much the process's peak resident
// size grew over the import.
//
//     node test/import_peak.mjs FILE [DRAVIN_MODULE]
import { readFileSync } from 'node:fs';
import { pathToFileURL } from 'node:url';

import * as GeoTIFF from 'geotiff';

const { importGrid } = await import(process.argv[3] ? pathToFileURL(process.argv[3]).href : '../src/dravin.js');
const data = readFileSync(process.argv[2]);
const before = process.resourceUsage().maxRSS;
const start = performance.now();
const outcome = {};
try {
  outcome.bytes = Buffer.from(await importGrid(data, { geotiff: GeoTIFF })).toString('base64');
} catch (e) {
  outcome.refusal = e.text ?? String(e);
}
outcome.ms = Math.round(performance.now() - start);
outcome.peakGrowthMiB = Math.round((process.resourceUsage().maxRSS - before) / 1024);
console.log(JSON.stringify(outcome));

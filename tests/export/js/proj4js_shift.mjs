// proj4js's grid shift on a GeoTIFF grid: reads "lon lat" lines from the
// points file and writes the shifted points to OUT, 12 decimals (proj4js
// writes its complaints about points outside its grids to the console).
//     node proj4js_shift.mjs GRID.tif POINTS OUT
import { readFileSync, writeFileSync } from 'node:fs';
import { fromArrayBuffer } from 'geotiff';
import proj4 from 'proj4';

const [gridPath, pointsPath, outPath] = process.argv.slice(2);
const bytes = readFileSync(gridPath);
const tiff = await fromArrayBuffer(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength));
await proj4.nadgrid('grid', tiff).ready;
// The same ellipsoid on both sides: only the grid moves the point.
const shift = proj4('+proj=longlat +ellps=WGS84 +nadgrids=grid +no_defs', '+proj=longlat +datum=WGS84 +no_defs');
const out = [];
for (const line of readFileSync(pointsPath, 'utf8').split('\n')) {
  const f = line.trim().split(/\s+/).map(Number);
  if (f.length < 2 || Number.isNaN(f[0]))
    continue;
  const [x, y] = shift.forward([f[0], f[1]]);
  out.push(`${x.toFixed(12)} ${y.toFixed(12)}`);
}
writeFileSync(outPath, out.join('\n') + '\n');

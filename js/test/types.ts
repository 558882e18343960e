// The declarations against the package's use: compiled, not run, by
// js/run-tests.sh (tsc --noEmit --strict).
import * as GeoTIFF from 'geotiff';

import { DravinError, Grid, GridInfo, importGrid, openGrid } from '../src/dravin.js';

export async function use(bytes: Uint8Array, gsb: ArrayBuffer, tif: Uint8Array): Promise<number> {
  const grid: Grid = await openGrid(bytes);
  const info: GridInfo = grid.info;
  const status = new Int8Array(2);
  const [mx, my]: [Float64Array, Float64Array] = grid.toMas([info.range.xFirst, 11], new Float64Array([50, 51]), { status });
  const [gx, gy] = grid.toGps(mx, my, { exact: true, status });
  const inside: Uint8Array = grid.contains(gx, gy);
  const [cx]: [Float64Array, Float64Array] = grid.convert(gx, gy, { from: 'DHDN90', to: info.epsg.mas, exact: false });
  const west: number = info.definedArea.west;
  const name: string | undefined = info.names?.gps;
  grid.close();
  try {
    await openGrid(await importGrid(gsb, { fill: 'zero', gps: 'target', maxErrorMetres: 0.01 }));
    await openGrid(await importGrid(tif, { geotiff: GeoTIFF }));
  } catch (e) {
    if (e instanceof DravinError) return e.code + (e.api === 'import' ? 1 : 0);
  }
  return inside[0] + west + (name ?? '').length + gy[0] + cx[0];
}

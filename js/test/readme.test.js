// The package README's example, run as it is written on the demo grid,
// PROJ's BETA2007 and the GeoTIFF copy of its ntf_r93 (js/run-tests.sh).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

import * as dravin from '../src/dravin.js';

const here = (path) => fileURLToPath(new URL(path, import.meta.url));
const gsb = '/usr/share/proj/BETA2007.gsb';
const tif = process.env.DRAVIN_GEOTIFF_SOURCES && `${process.env.DRAVIN_GEOTIFF_SOURCES}/ntf_r93.tif`;

test('the README\'s example runs', { skip: !(existsSync(gsb) && tif) && `no ${gsb}, or DRAVIN_GEOTIFF_SOURCES not set` }, async () => {
  const readme = readFileSync(here('../README.md'), 'utf8');
  const code = readme.match(/```js\n([\s\S]*?)```/)[1]
    .replace(/^import \{([^}]*)\} from 'dravin';$/m, 'const {$1} = dravin;');
  const logged = [];
  const run = new Function('dravin', 'gridBytes', 'gsbBytes', 'tifBytes', 'console',
    `return (async () => {\n${code}\n})();`);
  await run(dravin, readFileSync(here('../../data/demo.grid')), readFileSync(gsb), readFileSync(tif),
    { log: (...a) => logged.push(a) });
  assert.equal(logged.length, 3);
  const [area, mx, , gx] = logged[0];
  assert.equal(area.west, 10);
  assert.ok(mx instanceof Float64Array && Math.abs(gx[0] - 11.3) < 1e-11);
  assert.deepEqual(logged[1][0], { gps: 'DHDN90', mas: 'ETRS89', gpsIsSourceTarget: false });
  assert.equal(logged[2][0], -5.5);
});

// The demo page in headless Chromium, served from 127.0.0.1: the package's
// answers there against the native library's bits, the page's own
// conversion of a known file against the tool's, and its drawing.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { openGrid } from '../src/dravin.js';
import { nestedSource } from './ntv2_source.js';
import { native, nativeAnswers } from './native_answers.js';
import { firstDifference, pointBytes, probePoints } from './points.js';
import { serve } from './static_server.js';

const here = (path) => fileURLToPath(new URL(path, import.meta.url));
const tool = process.env.DRAVIN_TOOL;
const importedDir = process.env.DRAVIN_IMPORTED_GRIDS;
const geotiffDir = process.env.DRAVIN_GEOTIFF_SOURCES;
const chromiumPath = process.env.DRAVIN_CHROMIUM ?? '/usr/bin/chromium';
const screenshotPath = process.env.DRAVIN_SCREENSHOT;
const demoGrid = here('../../data/demo.grid');
const samplePoints = here('../../data/sample_points.txt');
// Odd, so that the last block of every call ends with a point the lanes
// leave to the scalar lookup.
const kPoints = 120001;
const skip = (!native || !tool) && 'DRAVIN_NATIVE_POINTS and DRAVIN_TOOL not set';

let work, fixtures, server, context, page;

before(async () => {
  if (skip) return;
  const { chromium } = await import('playwright-core');
  work = mkdtempSync(join(tmpdir(), 'dravin-browser-'));
  fixtures = join(work, 'fixtures');
  mkdirSync(fixtures);
  copyFileSync(demoGrid, join(fixtures, 'demo.grid'));
  for (const f of importedDir ? readdirSync(importedDir).filter((f) => f.endsWith('.grid')) : [])
    copyFileSync(join(importedDir, f), join(fixtures, f));
  server = await serve({ '/': here('..'), '/fixtures/': fixtures, '/proj/': '/usr/share/proj',
    ...(geotiffDir ? { '/geotiff/': geotiffDir } : {}) });
  context = await chromium.launchPersistentContext(join(work, 'profile'), {
    executablePath: chromiumPath,
    headless: true,
    acceptDownloads: true,
    // Chromium's sandbox refuses to start as root.
    chromiumSandbox: process.getuid?.() !== 0,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
    viewport: { width: 1200, height: 1400 },
  });
  page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e));
  await page.goto(`${server.url}/demo/index.html`);
  assert.deepEqual(errors, []);
});

after(async () => {
  await context?.close();
  await server?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

const grids = [demoGrid, ...(importedDir ? readdirSync(importedDir).filter((f) => f.endsWith('.grid')).sort()
  .map((f) => join(importedDir, f)) : [])];

// The page converts the very bytes native_points reads, of a grid or set
// (whose finest lattice is s a degree) in the fixtures.
async function sameBitsInPage(path, s) {
  const grid = await openGrid(readFileSync(path));
  const points = probePoints(grid.info, kPoints, 22, s ?? grid.info.subdivisions);
  grid.close();
  const pointsName = `${basename(path)}.points`;
  writeFileSync(join(fixtures, pointsName), pointBytes(points));
  const base64 = await page.evaluate(async ({ name, pointsName }) => {
    const { openGrid } = await import('/src/dravin.js');
    const { answers, pointsOf } = await import('/test/points.js');
    const get = async (file) => new Uint8Array(await (await fetch(`/fixtures/${file}`)).arrayBuffer());
    const grid = await openGrid(await get(name));
    const out = answers(grid, pointsOf(await get(pointsName)));
    grid.close();
    let text = '';
    for (let i = 0; i < out.length; i += 32768) text += String.fromCharCode(...out.subarray(i, i + 32768));
    return btoa(text);
  }, { name: basename(path), pointsName });
  const got = new Uint8Array(Buffer.from(base64, 'base64'));
  assert.equal(firstDifference(got, nativeAnswers(path, points), points), null);
}

for (const path of grids)
  test(`in Chromium, same bits as the native library on ${basename(path)}`, { skip }, () => sameBitsInPage(path));

function toolOutput(args, input, grid = demoGrid) {
  return execFileSync(tool, ['convert', '-g', grid, '-q', ...args, input]).toString();
}

async function convertOnPage(direction) {
  await page.check(`input[name=direction][value=${direction}]`);
  await page.fill('#decimals', '9');
  await page.click('#convert');
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  return readFileSync(await download.path()).toString();
}

test('the page converts a known file both ways to the tool\'s bytes, and draws the field', { skip }, async () => {
  await page.setInputFiles('#grid-file', demoGrid);
  await page.waitForFunction(() => document.getElementById('status').textContent === 'demo.grid open');
  assert.match(await page.textContent('#grid-info'), /S = 4 subdivisions a degree, 209 records/);
  await page.setInputFiles('#points-file', samplePoints);
  await page.waitForFunction(() => document.getElementById('points').value.includes('south-west'));

  const mas = await convertOnPage('toMas');
  assert.equal(mas, toolOutput(['-d', '9'], samplePoints));
  assert.match(await page.textContent('#status'), /converted 4 points \(1 outside/);

  // Back: the Mas points pasted in, the exact inverse.
  const masFile = join(work, 'sample_points.mas.txt');
  writeFileSync(masFile, mas);
  await page.fill('#points', mas);
  const gps = await convertOnPage('toGps');
  assert.equal(gps, toolOutput(['-I', '--exact', '-d', '9'], masFile));

  // The drawing, as the screenshot shows it: the colour map, the outline
  // of the defined area (red) and the points (orange) all there.
  const png = await page.locator('#field').screenshot();
  if (screenshotPath) writeFileSync(screenshotPath, png);
  const counts = await page.evaluate(async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const image = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const canvas = new OffscreenCanvas(image.width, image.height);
    const ctx = canvas.getContext('2d');
    ctx.drawImage(image, 0, 0);
    const d = ctx.getImageData(0, 0, image.width, image.height).data;
    const colours = new Set();
    let white = 0, outline = 0, points = 0;
    for (let i = 0; i < d.length; i += 4) {
      const [r, g, b] = [d[i], d[i + 1], d[i + 2]];
      colours.add((r << 16) | (g << 8) | b);
      if (r > 250 && g > 250 && b > 250) white++;
      if (Math.abs(r - 0xd6) < 8 && Math.abs(g - 0x27) < 8 && Math.abs(b - 0x28) < 8) outline++;
      if (Math.abs(r - 0xff) < 8 && Math.abs(g - 0x7f) < 8 && Math.abs(b - 0x0e) < 8) points++;
    }
    return { pixels: d.length / 4, colours: colours.size, white, outline, points };
  }, png.toString('base64'));
  assert.ok(counts.colours > 100, `${counts.colours} colours`);
  assert.ok(counts.white < counts.pixels / 2, `${counts.white} of ${counts.pixels} pixels white`);
  assert.ok(counts.outline > 500, `${counts.outline} outline pixels`);
  assert.ok(counts.points > 40, `${counts.points} point pixels`);
});

test('the field has degree axes at round steps over what it shows', { skip }, async () => {
  const ticks = await page.evaluate(async () => {
    const { openGrid } = await import('/src/dravin.js');
    const { drawField, degreeTicks } = await import('/demo/field_drawing.js');
    const grid = await openGrid(new Uint8Array(await (await fetch('/fixtures/demo.grid')).arrayBuffer()));
    const canvas = document.createElement('canvas');
    canvas.width = 720;
    canvas.height = 480;
    const drawn = drawField(canvas, grid, null);
    grid.close();
    return { drawn, fine: degreeTicks(0.12, 0.31, 8), wide: degreeTicks(-180, 180, 8) };
  });
  // The demo grid's area, 10 to 13.75 by 50 to 52.75, with a margin.
  assert.deepEqual(ticks.drawn, { x: [10, 11, 12, 13, 14], y: [50, 50.5, 51, 51.5, 52, 52.5] });
  assert.deepEqual(ticks.fine, [0.15, 0.2, 0.25, 0.3]);
  assert.deepEqual(ticks.wide, [-180, -90, 0, 90, 180]);
});

// importGrid in the page of the source at url: the grid's bytes.
async function importInPage(url) {
  const base64 = await page.evaluate(async (url) => {
    const { importGrid } = await import('/src/dravin.js');
    const out = await importGrid(new Uint8Array(await (await fetch(url)).arrayBuffer()));
    let text = '';
    for (let i = 0; i < out.length; i += 32768) text += String.fromCharCode(...out.subarray(i, i + 32768));
    return btoa(text);
  }, url);
  return Buffer.from(base64, 'base64');
}

test('an NTv2 grid imported in the page is the tool\'s import, and opens from the file picker', { skip }, async () => {
  for (const name of ['BETA2007', 'ntf_r93']) {
    assert.ok((await importInPage(`/proj/${name}.gsb`)).equals(readFileSync(join(importedDir, `${name}.grid`))), name);
  }
  await page.setInputFiles('#grid-file', '/usr/share/proj/BETA2007.gsb');
  await page.waitForFunction(() => document.getElementById('status').textContent === 'BETA2007.gsb open');
  assert.match(await page.textContent('#grid-info'), /converted in the defined area: x 5\.5 to 15\.6666+, y 47 to 55\.3 \(the source/);
  assert.match(await page.textContent('#grid-info'), /systems: DHDN90 to ETRS89/);
});

test('a file dropped on the page is read for what it holds, whatever its name', { skip }, async () => {
  const drop = (files) => page.evaluate(async (files) => {
    const data = new DataTransfer();
    for (const [name, url, content] of files)
      data.items.add(new File([url ? await (await fetch(url)).arrayBuffer() : Uint8Array.from(content)], name));
    document.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  }, files);
  const status = () => page.textContent('#status');
  const text = (t) => [...new TextEncoder().encode(t)];
  await drop([['dropped.grid', '/fixtures/demo.grid'], ['dropped.csv', null, text('lon,lat\n11.3,51.2\n')]]);
  // The two are read at once; either may finish first.
  await page.waitForFunction(() => document.getElementById('grid-info').textContent.startsWith('dropped.grid\n') &&
    document.getElementById('points').value === 'lon,lat\n11.3,51.2\n');

  // A grid and points under each other's names.
  await drop([['points.txt', '/fixtures/demo.grid']]);
  await page.waitForFunction(() => document.getElementById('status').textContent === 'points.txt open');
  await drop([['grid.grid', null, text('11 51\n')]]);
  await page.waitForFunction(() => document.getElementById('points').value === '11 51\n');
  // An NTv2 source by any name is imported; a GeoTIFF never lands among the
  // points: the importer says what it makes of it.
  await drop([['beta.dat', '/proj/BETA2007.gsb']]);
  await page.waitForFunction(() => document.getElementById('status').textContent === 'beta.dat open');
  assert.match(await page.textContent('#grid-info'), /systems: DHDN90 to ETRS89/);
  // A little-endian TIFF's first bytes, under a points file's name.
  await drop([['field.csv', null, [0x49, 0x49, 42, 0, 8, 0, 0, 0, ...new Array(200).fill(0)]]]);
  await page.waitForFunction(() => document.getElementById('status').className === 'failed');
  assert.match(await status(), /^field\.csv: cannot import grid: GeoTIFF/);
  assert.equal(await page.inputValue('#points'), '11 51\n');
});

test('a GeoTIFF dropped on the page is imported with the page\'s reader, to the tool\'s bytes',
  { skip: skip || (!geotiffDir && 'DRAVIN_GEOTIFF_SOURCES not set') }, async () => {
  await page.evaluate(async () => {
    const data = new DataTransfer();
    data.items.add(new File([await (await fetch('/geotiff/BETA2007.tif')).arrayBuffer()], 'beta.tif'));
    document.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  });
  await page.waitForFunction(() => /^beta\.tif(:| open)/.test(document.getElementById('status').textContent));
  assert.equal(await page.textContent('#status'), 'beta.tif open');
  assert.match(await page.textContent('#grid-info'), /converted in the defined area: x 5\.5 to 15\.6666+, y 47 to 55\.3 \(the source/);
  // The reader the page loaded, on nested subgrids too.
  for (const name of ['BETA2007', 'nested']) {
    const bytes = await importInPage(`/geotiff/${name}.tif`);
    const dir = mkdtempSync(join(tmpdir(), 'dravin-geotiff-'));
    try {
      execFileSync(tool, ['import', join(geotiffDir, `${name}.tif`), join(dir, 'out.grid')], { stdio: 'ignore' });
      assert.ok(bytes.equals(readFileSync(join(dir, 'out.grid'))), name);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  }
});

test('the exact toggle is offered for Mas to GPS only', { skip }, async () => {
  await page.check('input[name=direction][value=toMas]');
  assert.equal(await page.isVisible('#exact'), false);
  await page.check('input[name=direction][value=toGps]');
  assert.equal(await page.isVisible('#exact'), true);
  assert.equal(await page.isEnabled('#exact'), true);
});

test('a grid set opens in the page, as a file or as a nested NTv2 source imported there, and converts', { skip },
  async () => {
    const gsb = join(fixtures, 'nested.gsb'), set = join(fixtures, 'nested.set');
    writeFileSync(gsb, nestedSource());
    execFileSync(tool, ['import', gsb, set], { stdio: 'ignore' });
    // Its finest member has 32 nodes a degree.
    await sameBitsInPage(set, 32);

    await page.setInputFiles('#grid-file', gsb);
    await page.waitForFunction(() => document.getElementById('status').textContent === 'nested.gsb open');
    assert.match(await page.textContent('#grid-info'), /^nested\.gsb\na grid set, 406 records in its members\n/);
    await page.setInputFiles('#grid-file', set);
    await page.waitForFunction(() => document.getElementById('status').textContent === 'nested.set open');
    assert.match(await page.textContent('#grid-info'), /converted in the defined area: x 10 to 14, y 50 to 53 \(the source/);
    await page.fill('#points', readFileSync(samplePoints, 'utf8'));
    assert.equal(await convertOnPage('toMas'), toolOutput(['-d', '9'], samplePoints, set));
  });

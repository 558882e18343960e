// The demo page: a grid and points from files, drops or pasted text,
// converted both ways, the result to download, the shift field drawn.
import { importGrid, openGrid, sourceFormat } from '../src/dravin.js';
import { drawField } from './field_drawing.js';
import { readPoints, writePoints } from './points_text.js';

const $ = (id) => document.getElementById(id);
const state = { grid: null, gridName: '', pointsName: 'points.txt', result: '' };

function say(text, failed = false) {
  $('status').textContent = text;
  $('status').className = failed ? 'failed' : '';
}

function describe(name, info) {
  const b = info.bounds, r = info.range;
  const lines = [
    name,
    // A set (S 0) has its members' lattices.
    info.subdivisions > 0 ? `S = ${info.subdivisions} subdivisions a degree, ${info.recordCount} records`
      : `a grid set, ${info.recordCount} records in its members`,
    `frame: x ${b.xMin} to ${b.xMax}, y ${b.yMin} to ${b.yMax} degrees`,
    `lookup range: x ${r.xFirst} to ${r.xLast}, y ${r.yFirst} to ${r.yLast}`,
  ];
  const a = info.definedArea;
  lines.push(`converted in the defined area: x ${a.west} to ${a.east}, y ${a.south} to ${a.north}` +
    (a.fromSource ? ' (the source\'s extent)' : ' (the lookup range)'));
  if (info.names) lines.push(`systems: ${info.names.gps || '?'} to ${info.names.mas || '?'} (GPS to Mas)`);
  return lines.join('\n');
}

function redraw() {
  if (!state.grid) return;
  let points = null;
  try {
    points = readPoints($('points').value);
  } catch {
    points = null;
  }
  drawField($('field'), state.grid, points);
}

// Points are text; a grid file is binary (its header has zero bytes), as is
// every source the importer reads but NADCON's, whose first bytes tell it.
async function isPoints(bytes) {
  if (await sourceFormat(bytes)) return false;
  const head = bytes.subarray(0, bytes.length > 4096 ? 4093 : bytes.length);
  if (head.includes(0)) return false;
  try {
    new TextDecoder('utf-8', { fatal: true }).decode(head);
    return true;
  } catch {
    return false;
  }
}

// The GeoTIFF reader, the npm package geotiff's browser build from the
// node_modules beside the package, loaded at the first GeoTIFF; where it
// is not there, importGrid says what to install.
let geotiffReader = null;
function loadGeoTiffReader() {
  geotiffReader ??= new Promise((resolve) => {
    const script = document.createElement('script');
    script.src = new URL('../node_modules/geotiff/dist-browser/geotiff.js', import.meta.url).href;
    script.onload = script.onerror = () => resolve();
    document.head.append(script);
  });
  return geotiffReader;
}

// A file opened or dropped: a grid, a source or points, by what it holds.
async function openFile(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  if (await isPoints(bytes)) openPointsText(file.name, new TextDecoder().decode(bytes));
  else await openGridBytes(file.name, bytes);
}

async function openGridBytes(name, source) {
  say(`opening ${name} ...`);
  try {
    const format = await sourceFormat(source);
    if (format) say(`importing ${name} (${format}) ...`);
    if (format === 'GeoTIFF') await loadGeoTiffReader();
    const bytes = format ? await importGrid(source) : source;
    const grid = await openGrid(bytes);
    state.grid?.close();
    state.grid = grid;
    state.gridName = name;
    $('grid-info').textContent = describe(name, grid.info);
    $('convert').disabled = false;
    say(`${name} open`);
    redraw();
  } catch (e) {
    say(`${name}: ${e.message}${e.code !== undefined ? ` (code ${e.code})` : ''}`, true);
  }
}

function openPointsText(name, text) {
  $('points').value = text;
  state.pointsName = name;
  say(`${name}: points read`);
  redraw();
}

// The exact inverse is a choice of the Mas to GPS direction only.
function showExact() {
  const toGps = document.querySelector('input[name=direction]:checked').value === 'toGps';
  $('exact').disabled = !toGps;
  $('exact-choice').hidden = !toGps;
}

function convert() {
  if (!state.grid) return;
  const read = readPoints($('points').value);
  const toMas = document.querySelector('input[name=direction]:checked').value === 'toMas';
  const status = new Int8Array(read.x.length);
  const [x, y] = toMas ? state.grid.toMas(read.x, read.y, { status })
    : state.grid.toGps(read.x, read.y, { exact: $('exact').checked, status });
  const decimals = $('shortest').checked ? null : Number($('decimals').value);
  state.result = writePoints(read, x, y, decimals, status);
  $('result').value = state.result;
  $('download').disabled = false;
  const outside = status.filter((s) => s === 1).length;
  const failed = read.lines.filter((l) => l.failed !== undefined).length + status.filter((s) => s === 2).length;
  say(`converted ${read.x.length} points (${outside} outside, passed through unchanged)` +
    (failed ? `; ${failed} lines could not be read or did not converge, marked *` : ''));
  redraw();
}

function download() {
  const toMas = document.querySelector('input[name=direction]:checked').value === 'toMas';
  const base = state.pointsName.replace(/\.[^.]*$/, '');
  const a = document.createElement('a');
  a.href = URL.createObjectURL(new Blob([state.result], { type: 'text/plain' }));
  a.download = `${base}.${toMas ? 'mas' : 'gps'}${state.pointsName.match(/\.[^.]*$/)?.[0] ?? '.txt'}`;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 1000);
}

$('grid-file').addEventListener('change', (e) => e.target.files[0] && openFile(e.target.files[0]));
$('points-file').addEventListener('change', (e) => e.target.files[0] && openFile(e.target.files[0]));
$('points').addEventListener('input', redraw);
for (const radio of document.querySelectorAll('input[name=direction]')) radio.addEventListener('change', showExact);
showExact();
$('convert').addEventListener('click', convert);
$('download').addEventListener('click', download);

// A file dropped anywhere: a grid, a source or points, by what it holds.
document.addEventListener('dragover', (e) => {
  e.preventDefault();
  document.body.classList.add('dropping');
});
document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
document.addEventListener('drop', (e) => {
  e.preventDefault();
  document.body.classList.remove('dropping');
  for (const file of e.dataTransfer.files) openFile(file);
});

// The demo page: a grid and points from files, drops or pasted text,
// converted both ways, the result to download, the shift field drawn.
import { importGrid, openGrid } from '../src/dravin.js';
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
    `S = ${info.subdivisions} subdivisions a degree, ${info.recordCount} records`,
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

async function openGridFile(file) {
  say(`opening ${file.name} ...`);
  try {
    let bytes = new Uint8Array(await file.arrayBuffer());
    if (/\.gsb$/i.test(file.name)) bytes = await importGrid(bytes);
    const grid = await openGrid(bytes);
    state.grid?.close();
    state.grid = grid;
    state.gridName = file.name;
    $('grid-info').textContent = describe(file.name, grid.info);
    $('convert').disabled = false;
    say(`${file.name} open`);
    redraw();
  } catch (e) {
    say(`${file.name}: ${e.message}${e.code !== undefined ? ` (code ${e.code})` : ''}`, true);
  }
}

async function openPointsFile(file) {
  $('points').value = await file.text();
  state.pointsName = file.name;
  say(`${file.name}: points read`);
  redraw();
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

$('grid-file').addEventListener('change', (e) => e.target.files[0] && openGridFile(e.target.files[0]));
$('points-file').addEventListener('change', (e) => e.target.files[0] && openPointsFile(e.target.files[0]));
$('points').addEventListener('input', redraw);
$('convert').addEventListener('click', convert);
$('download').addEventListener('click', download);

// A file dropped anywhere: a grid by its name, points otherwise.
document.addEventListener('dragover', (e) => {
  e.preventDefault();
  document.body.classList.add('dropping');
});
document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
document.addEventListener('drop', (e) => {
  e.preventDefault();
  document.body.classList.remove('dropping');
  for (const file of e.dataTransfer.files) {
    if (/\.(grid|gsb)$/i.test(file.name)) openGridFile(file);
    else openPointsFile(file);
  }
});

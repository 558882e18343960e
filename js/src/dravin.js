// Dravin in JavaScript: the grid API compiled to WebAssembly (dist/dravin.wasm),
// the same bits as the native library.  Grids come as bytes; nothing here
// reads files or the network except the module itself.

// Every number the modules' memory and calls take, from the headers.
import { kFill, kGiven, kGps, kGrid, kImport, kImportResult, kInfo } from '../dist/abi.js';
import { importGeoTiff } from './geotiff_source.js';

// Points per call into the module: its scratch arrays stay small whatever
// the caller passes.
const kChunk = 32768;

/**
 * A failure of the library, with the code of the C API's one list of
 * statuses (DravinStatus, dravin_common.h) and its text: `api` 'grid' for
 * the grid module (a grid that does not open: DRAVIN_LOAD_*), 'import' for
 * the import module (a source that does not import).
 */
export class DravinError extends Error {
  constructor(code, text, context, api = 'grid') {
    super(context ? `${context}: ${text}` : text);
    this.name = 'DravinError';
    this.code = code;
    this.text = text;
    this.api = api;
  }
}

// The NUL-terminated text at p, at most size bytes.
function readText(lib, p, size) {
  const bytes = lib.heapU8().subarray(p, p + size);
  const end = bytes.indexOf(0);
  return new TextDecoder().decode(bytes.subarray(0, end < 0 ? size : end));
}

let modulePromise = null;
let importPromise = null;

async function wasmBytes(source, name) {
  if (source instanceof WebAssembly.Module || source instanceof ArrayBuffer || ArrayBuffer.isView(source))
    return source;
  const url = source ?? new URL(`../dist/${name}`, import.meta.url);
  // Node's fetch() takes no file: URLs; read the file there.
  if (String(url).startsWith('file:')) {
    const { readFile } = await import('node:fs/promises');
    return readFile(url);
  }
  const response = await fetch(url);
  if (!response.ok) throw new Error(`cannot fetch ${url}: ${response.status}`);
  return response.arrayBuffer();
}

async function instantiate(source, name) {
  const bytes = await wasmBytes(source, name);
  let memory = null;
  const imports = {
    env: { emscripten_notify_memory_growth() {} },
    // An empty environment: the grid API reads its kernel setting there.
    wasi_snapshot_preview1: {
      environ_sizes_get(count, size) {
        new DataView(memory.buffer).setUint32(count, 0, true);
        new DataView(memory.buffer).setUint32(size, 0, true);
        return 0;
      },
      environ_get() { return 0; },
      // Where the C library gives up (an allocation the importer can't
      // report): the call ends, and the module with it.
      proc_exit(code) { throw new WebAssembly.RuntimeError(`the module exited with status ${code}`); },
    },
  };
  const instance = bytes instanceof WebAssembly.Module
    ? await WebAssembly.instantiate(bytes, imports)
    : (await WebAssembly.instantiate(bytes, imports)).instance;
  const e = instance.exports;
  memory = e.memory;
  e._initialize();
  return new Library(e, name === 'dravin.wasm' ? 'grid' : 'import');
}

/**
 * Loads the WebAssembly module once; later calls return the same one.
 * `wasm`: its bytes, a compiled WebAssembly.Module, or its URL (default:
 * dist/dravin.wasm beside this file).  openGrid calls this itself.
 */
export function init(options = {}) {
  if (!modulePromise) {
    modulePromise = instantiate(options.wasm, 'dravin.wasm');
    modulePromise.catch(() => { modulePromise = null; });
  }
  return modulePromise;
}

class Library {
  constructor(e, api) {
    this.e = e;
    this.api = api;
    this.scratch = 0; // kChunk points: x, y, out x, out y, bytes
  }

  heapF64() { return new Float64Array(this.e.memory.buffer); }
  heapU8() { return new Uint8Array(this.e.memory.buffer); }
  heapI32() { return new Int32Array(this.e.memory.buffer); }

  alloc(size) {
    const p = this.e.malloc(Math.max(size, 1));
    if (p === 0) throw new DravinError(kGrid.outOfMemory, this.statusText(kGrid.outOfMemory), null, this.api);
    return p;
  }

  statusText(code) {
    return readText(this, this.e.dravin_status_text(code), 256);
  }

  // The library's name for the source format of these bytes, or null.
  sourceFormat(bytes) {
    const head = bytes.subarray(0, kGrid.sourceFormatBytes);
    const p = this.alloc(head.length);
    try {
      this.heapU8().set(head, p);
      const name = this.e.dravin_source_format(p, head.length);
      return name === 0 ? null : readText(this, name, 64);
    } finally {
      this.e.free(p);
    }
  }

  // A string into the module's memory, NUL-terminated: its address, freed
  // by the caller.
  text(s) {
    const bytes = new TextEncoder().encode(s);
    const p = this.alloc(bytes.length + 1);
    const heap = this.heapU8();
    heap.set(bytes, p);
    heap[p + bytes.length] = 0;
    return p;
  }

  scratchArea() {
    if (this.scratch === 0) this.scratch = this.alloc(kChunk * (4 * 8 + 1));
    return this.scratch;
  }
}

function asFloat64(values, name) {
  if (values instanceof Float64Array) return values;
  if (values == null || typeof values.length !== 'number')
    throw new TypeError(`${name} must be a Float64Array or an array of numbers`);
  return Float64Array.from(values);
}

function pointArrays(x, y) {
  const xs = asFloat64(x, 'x');
  const ys = asFloat64(y, 'y');
  if (xs.length !== ys.length)
    throw new RangeError(`x and y differ in length (${xs.length} and ${ys.length})`);
  return [xs, ys];
}

const registry = typeof FinalizationRegistry === 'function'
  ? new FinalizationRegistry(({ lib, handle }) => lib.e.dravin_grid_close(handle))
  : null;

/** An open grid: conversions on arrays of points, x (longitude) first. */
export class Grid {
  constructor(lib, handle) {
    this._lib = lib;
    this._handle = handle;
    this.info = readInfo(lib, handle);
    registry?.register(this, { lib, handle }, this);
  }

  _open() {
    if (this._handle === 0) throw new Error('the grid is closed');
    return this._handle;
  }

  // Runs kernel(handle, n, x, y, outX, outY, extra) over the points in
  // chunks through the scratch arrays; extra is the chunk's byte array.
  _convert(x, y, kernel, byteOut) {
    const handle = this._open();
    const [xs, ys] = pointArrays(x, y);
    const n = xs.length;
    const lib = this._lib;
    const base = lib.scratchArea();
    const px = base, py = base + 8 * kChunk, pox = base + 16 * kChunk, poy = base + 24 * kChunk;
    const pb = base + 32 * kChunk;
    const outX = new Float64Array(n), outY = new Float64Array(n);
    for (let first = 0; first < n; first += kChunk) {
      const count = Math.min(kChunk, n - first);
      let heap = lib.heapF64();
      heap.set(xs.subarray(first, first + count), px / 8);
      heap.set(ys.subarray(first, first + count), py / 8);
      const status = kernel(handle, count, px, py, pox, poy, pb);
      if (status !== kGrid.ok) throw new DravinError(status, status === kGrid.badArgument ? 'bad argument' : 'failed');
      heap = lib.heapF64();
      outX.set(heap.subarray(pox / 8, pox / 8 + count), first);
      outY.set(heap.subarray(poy / 8, poy / 8 + count), first);
      if (byteOut) byteOut.set(lib.heapU8().subarray(pb, pb + count), first);
    }
    return [outX, outY];
  }

  // dravin_grid_convert in one direction; status, when given, an Int8Array
  // of the points' length, receives each point's DRAVIN_POINT_* value.
  _convertIn(direction, x, y, status) {
    const e = this._lib.e;
    if (status != null && !(status instanceof Int8Array && status.length === (x?.length ?? -1)))
      throw new TypeError('status must be an Int8Array as long as x');
    const bytes = status == null ? null : new Uint8Array(status.buffer, status.byteOffset, status.length);
    return this._convert(x, y, (g, n, px, py, ox, oy, pb) =>
      e.dravin_grid_convert(g, direction, 0, n, px, 8, py, 8, ox, 8, oy, 8, pb, 1, 1), bytes);
  }

  /**
   * GPS to Mas: getMas's bits for each point in the defined area; any
   * other passes through unchanged.  `status`: see toGps.
   */
  toMas(x, y, options = {}) {
    return this._convertIn(kGrid.toMas, x, y, options.status);
  }

  /**
   * Mas to GPS: the iterated (exact) inverse, or with `{exact: false}`
   * one lookup at the Mas point (getGPS's bits); a point that leads outside the
   * defined area passes through unchanged.  `status` (an Int8Array of the
   * points' length) receives each point's outcome: 0 converted, 1 outside,
   * 2 not converged (exact only).
   */
  toGps(x, y, options = {}) {
    return this._convertIn((options.exact ?? true) ? kGrid.toGpsExact : kGrid.toGps, x, y, options.status);
  }

  /**
   * From one of the grid's systems to the other, the direction by name:
   * `from` the system the points are in, `to` the one they go to (either
   * or both), each a name as info.names gives it (any case), an EPSG code
   * or 'EPSG:n'.  From the GPS side this is toMas, from the Mas side toGps
   * (`exact` and `status` as there).  A system that is neither throws a
   * RangeError naming the grid's two.
   */
  convert(x, y, options = {}) {
    const { from, to } = options;
    if (from == null && to == null) throw new TypeError('convert needs from or to: the system the points are in or go to');
    const fromSide = from == null ? null : this._side(from, 'from');
    const toSide = to == null ? null : this._side(to, 'to');
    if (fromSide !== null && fromSide === toSide) throw new RangeError(`from ${from} and to ${to} are the same system`);
    return fromSide === 'gps' || toSide === 'mas' ? this.toMas(x, y, options) : this.toGps(x, y, options);
  }

  // 'gps' or 'mas': the side of a system given by name or EPSG code, as
  // the library reads the text (an integer as its digits).
  _side(system, key) {
    if (typeof system !== 'string' && !Number.isInteger(system))
      throw new TypeError(`${key} must be a system's name or EPSG code, not ${system}`);
    const handle = this._open();
    const lib = this._lib;
    const p = lib.text(String(system));
    let side;
    try {
      side = lib.e.dravin_grid_system_side(handle, p);
    } finally {
      lib.e.free(p);
    }
    if (side === kGrid.sideGps) return 'gps';
    if (side === kGrid.sideMas) return 'mas';
    const { names, epsg } = this.info;
    if (!names && !epsg.gps && !epsg.mas)
      throw new RangeError(`${key} ${system}: the grid names no systems; use toMas and toGps`);
    const known = ['gps', 'mas'].map((s) => `${names?.[s] || '?'}${epsg[s] ? ` (EPSG:${epsg[s]})` : ''}`).join(' and ');
    throw new RangeError(`${key} ${system} is neither of the grid's systems, ${known}`);
  }

  /** 1 where a GPS point lies in the defined area (toMas converts it), else 0. */
  contains(x, y) {
    const e = this._lib.e;
    const [xs] = pointArrays(x, y);
    const inside = new Uint8Array(xs.length);
    this._convert(x, y, (g, n, px, py, ox, oy, pb) => e.dravin_grid_contains(g, n, px, 8, py, 8, pb, 1, 1), inside);
    return inside;
  }

  /** Releases the grid; later calls on it throw.  Closing twice is harmless. */
  close() {
    if (this._handle === 0) return;
    registry?.unregister(this);
    this._lib.e.dravin_grid_close(this._handle);
    this._handle = 0;
  }
}

function readInfo(lib, handle) {
  const p = lib.alloc(8 * kInfo.slots + 2 * kInfo.nameBytes);
  try {
    const names = p + 8 * kInfo.slots;
    lib.e.dravin_js_info(handle, p, names);
    const all = lib.heapF64().slice(p / 8, p / 8 + kInfo.slots);
    const v = (name) => all[kInfo[name]];
    const text = (at) => readText(lib, at, kInfo.nameBytes);
    const fromSource = v('fromSource') === 1;
    return Object.freeze({
      subdivisions: v('subdivisions'),
      recordCount: v('recordCount'),
      bounds: Object.freeze({ xMin: v('xMin'), xMax: v('xMax'), yMin: v('yMin'), yMax: v('yMax') }),
      // The accepted range of the lookup: xFirst <= x <= xLast and
      // yFirst <= y <= yLast.
      range: Object.freeze({ xFirst: v('xFirst'), xLast: v('xLast'), yFirst: v('yFirst'), yLast: v('yLast') }),
      // Where the grid converts: an imported grid's source extent (edges
      // widened by the tolerance), else the accepted range.
      definedArea: Object.freeze({
        west: v('west'), south: v('south'), east: v('east'), north: v('north'), tolerance: v('tolerance'),
        fromSource, wrapsLongitude: v('wrapsLongitude') === 1,
      }),
      // The systems of an imported grid or of a set that names them; null
      // for others (a set written before sets named theirs names none).
      names: fromSource && (v('subdivisions') > 0 || text(names) !== '' || text(names + kInfo.nameBytes) !== '')
        ? Object.freeze({ gps: text(names), mas: text(names + kInfo.nameBytes), gpsIsSourceTarget: v('gpsIsSourceTarget') === 1 })
        : null,
      // Their EPSG codes where the grid records them, else 0.
      epsg: Object.freeze({ gps: v('gpsEpsg'), mas: v('masEpsg') }),
    });
  } finally {
    lib.e.free(p);
  }
}

function asBytes(bytes) {
  if (bytes instanceof Uint8Array) return bytes;
  if (bytes instanceof ArrayBuffer) return new Uint8Array(bytes);
  if (ArrayBuffer.isView(bytes)) return new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  throw new TypeError('a grid comes as a Uint8Array (or an ArrayBuffer) of its file\'s bytes');
}

/**
 * Opens a grid from the bytes of a grid file.  Throws a DravinError with
 * the loader's code and text when they are not a grid.
 */
export async function openGrid(bytes, options = {}) {
  const data = asBytes(bytes);
  const lib = await init(options);
  const e = lib.e;
  const failure = lib.alloc(4);
  const p = lib.alloc(data.length);
  try {
    lib.heapU8().set(data, p);
    const handle = e.dravin_grid_open_memory(p, data.length, failure);
    if (handle === 0) {
      const code = lib.heapI32()[failure / 4];
      const format = lib.sourceFormat(data);
      throw new DravinError(code, format
        ? `these are the bytes of a source grid in ${format} format, not of a grid file: ` +
          'make a grid of them with importGrid'
        : lib.statusText(code), 'cannot open grid');
    }
    return new Grid(lib, handle);
  } finally {
    e.free(p);
    e.free(failure);
  }
}

/**
 * The source format the importer reads these bytes as, told by their
 * first bytes: 'NTv2', 'GeoTIFF', 'NADCON', 'NTv1', 'CTable2', or null.
 */
export async function sourceFormat(bytes, options = {}) {
  const data = asBytes(bytes);
  return (await init(options)).sourceFormat(data);
}

function importModule(options) {
  if (!importPromise) {
    importPromise = instantiate(options.importWasm, 'dravin-import.wasm');
    importPromise.catch(() => { importPromise = null; });
  }
  return importPromise;
}


/**
 * A source's bytes (an NTv2 .gsb file, a GeoTIFF offset grid) as the bytes
 * of a Dravin grid file, as `dravin import` writes it; open them with
 * openGrid.  Options as
 * the tool's, each left out for its default: subdivisions (S; the default
 * keeps every source node), marginCells, fill ('taper', 'edge' or 'zero'),
 * gps ('source' or 'target'), maxRecords, maxErrorMetres (the fidelity the
 * grid must reach, metres).  `importWasm`: the module's bytes or URL
 * (default dist/dravin-import.wasm).  Throws a DravinError with the
 * status its DRAVIN_IMPORT_* code stands for (dravin_import_status()) and
 * the importer's message.  A GeoTIFF is decoded by the npm package
 * geotiff (`geotiff`: its module; default: the page's global GeoTIFF, else
 * the installed package), which the package does not bring along.
 */
export async function importGrid(bytes, options = {}) {
  const data = asBytes(bytes);
  const choice = (table, name) => (name === undefined ? 0 : Object.hasOwn(table, name) ? table[name] : undefined);
  const fill = choice(kFill, options.fill), gps = choice(kGps, options.gps);
  if (fill === undefined) throw new TypeError(`fill must be 'taper', 'edge' or 'zero', not ${options.fill}`);
  if (gps === undefined) throw new TypeError(`gps must be 'source' or 'target', not ${options.gps}`);
  // Only the options given are set, over the library's defaults.
  let given = 0;
  for (const [name, bit] of Object.entries(kGiven)) if (options[name] !== undefined) given |= bit;
  const lib = await importModule(options);
  const e = lib.e;
  const values = [options.subdivisions ?? 0, options.marginCells ?? 0, fill, gps, options.maxRecords ?? 0,
    options.maxErrorMetres ?? 0];
  const fail = (code, text) => new DravinError(e.dravin_import_status(code), text, 'cannot import grid', 'import');
  let source = 0, out = 0, trapped = false;
  try {
    out = lib.alloc(kImportResult.bytes);
    source = lib.alloc(data.length);
    lib.heapU8().set(data, source);
    let status;
    if (e.dravin_js_is_tiff(source, data.length)) {
      // A GeoTIFF: its images decoded here by a JavaScript reader, made a
      // grid by the module.
      e.free(source);
      source = 0;
      status = await importGeoTiff(lib, data, options.geotiff, (session) =>
        e.dravin_js_import_tiff(session, given, ...values, out), fail);
    } else {
      status = e.dravin_js_import(source, data.length, given, ...values, out);
    }
    const message = readText(lib, out + kImportResult.message, kImportResult.messageBytes);
    if (status !== kImport.ok)
      throw fail(status, message);
    const words = new DataView(lib.e.memory.buffer);
    const grid = words.getUint32(out + kImportResult.grid, true);
    const size = words.getUint32(out + kImportResult.gridSize, true);
    const result = lib.heapU8().slice(grid, grid + size);
    e.dravin_import_free(grid);
    return result;
  } catch (error) {
    // The module traps when an allocation fails where the importer has no
    // way to report it: it is dropped, and the next import starts afresh.
    if (error instanceof WebAssembly.RuntimeError) {
      trapped = true;
      importPromise = null;
      throw new DravinError(kGrid.outOfMemory, `the importer stopped: ${error.message}`, 'cannot import grid', 'import');
    }
    throw error;
  } finally {
    if (!trapped) {
      if (source) e.free(source);
      if (out) e.free(out);
    }
  }
}

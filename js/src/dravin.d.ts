// Types of the dravin package (src/dravin.js).

/** Coordinates in: a Float64Array or any array of numbers. */
export type Coordinates = Float64Array | ArrayLike<number>;

/** Bytes: a Uint8Array or any view of them, or an ArrayBuffer. */
export type Bytes = ArrayBufferView | ArrayBuffer;

/** Where a WebAssembly module comes from: its bytes, compiled, or its URL. */
export type WasmSource = Bytes | WebAssembly.Module | URL | string;

export interface InitOptions {
  /** dravin.wasm; default: dist/dravin.wasm beside the package's script. */
  wasm?: WasmSource;
}

/** A failure of the library, with the C API's code and text. */
export class DravinError extends Error {
  private constructor();
  /** A status of the C API's one list (DravinStatus): DRAVIN_LOAD_* for a grid
   * that does not open, the status of its DRAVIN_IMPORT_* code for an import. */
  readonly code: number;
  /** The C API's text for it (the importer's message for an import). */
  readonly text: string;
  readonly api: 'grid' | 'import';
}

export interface GridInfo {
  /** S: samples per degree on each axis; 0 for a grid set. */
  readonly subdivisions: number;
  readonly recordCount: number;
  /** Whole-degree bounds of the header. */
  readonly bounds: { readonly xMin: number; readonly xMax: number; readonly yMin: number; readonly yMax: number };
  /** The lookup's accepted range, degrees, ends included. */
  readonly range: { readonly xFirst: number; readonly xLast: number; readonly yFirst: number; readonly yLast: number };
  /** Where the grid converts: an imported grid's source extent, else the range. */
  readonly definedArea: {
    readonly west: number;
    readonly south: number;
    readonly east: number;
    readonly north: number;
    /** How far beyond an edge still counts as on it, degrees. */
    readonly tolerance: number;
    /** True for the extent an imported grid carries. */
    readonly fromSource: boolean;
    /** True where the frame reaches past +-180 degrees. */
    readonly wrapsLongitude: boolean;
  };
  /** The systems of an imported grid or grid set; null for other grids and for sets that name none. */
  readonly names: { readonly gps: string; readonly mas: string; readonly gpsIsSourceTarget: boolean } | null;
  /** The systems' EPSG codes where the grid records them, else 0. */
  readonly epsg: { readonly gps: number; readonly mas: number };
}

export interface ConvertOptions {
  /** Receives each point's outcome: 0 converted, 1 outside (passed through), 2 not converged. */
  status?: Int8Array;
}

export interface ToGpsOptions extends ConvertOptions {
  /** true (the default): the iterated inverse; false: one lookup at the Mas point. */
  exact?: boolean;
}

/** A system by name (as info.names gives it, any case), EPSG code or 'EPSG:n'. */
export type SystemName = string | number;

export interface DirectionOptions extends ToGpsOptions {
  /** The system the points are in. */
  from?: SystemName;
  /** The system they go to. */
  to?: SystemName;
}

/** An open grid; made by openGrid only. */
export class Grid {
  private constructor();
  readonly info: GridInfo;
  /** GPS to Mas, x (longitude) first: getMas's bits inside the defined area. */
  toMas(x: Coordinates, y: Coordinates, options?: ConvertOptions): [Float64Array, Float64Array];
  /** Mas to GPS: the exact inverse, or getGPS's bits with {exact: false}. */
  toGps(x: Coordinates, y: Coordinates, options?: ToGpsOptions): [Float64Array, Float64Array];
  /** From one system to the other, the direction by from or to (toMas or toGps). */
  convert(x: Coordinates, y: Coordinates, options: DirectionOptions): [Float64Array, Float64Array];
  /** 1 where a GPS point lies in the defined area, else 0. */
  contains(x: Coordinates, y: Coordinates): Uint8Array;
  /** Releases the grid; later calls on it throw. */
  close(): void;
}

export interface OpenOptions extends InitOptions {}

export interface ImportOptions {
  /** S; 0: the source's own lattice. */
  subdivisions?: number;
  /** Cells beyond the source's extent (default: from the largest shift). */
  marginCells?: number;
  /** What the frame holds beyond the source's extent (default 'taper'). */
  fill?: 'taper' | 'edge' | 'zero';
  /** Which system of the source is GPS. */
  gps?: 'source' | 'target';
  /** The most records; 0: automatic. */
  maxRecords?: number;
  /** The fidelity the grid must reach, metres (default 0.001). */
  maxErrorMetres?: number;
  /** dravin-import.wasm; default: dist/dravin-import.wasm. */
  importWasm?: WasmSource;
  /**
   * The GeoTIFF reader for GeoTIFF sources: the module of the npm package
   * geotiff; default: the page's global GeoTIFF, else the installed package.
   */
  geotiff?: { fromArrayBuffer(data: ArrayBuffer): Promise<unknown> };
}

/** Loads the WebAssembly module (once); openGrid calls it itself. */
export function init(options?: InitOptions): Promise<unknown>;

/** Opens a grid from the bytes of a grid file. */
export function openGrid(bytes: Bytes, options?: OpenOptions): Promise<Grid>;

/** The library's name for the source format the bytes' first bytes show, or null. */
export function sourceFormat(bytes: Bytes, options?: InitOptions): Promise<string | null>;

/** An NTv2 or GeoTIFF source's bytes as the bytes of a Dravin grid file. */
export function importGrid(bytes: Bytes, options?: ImportOptions): Promise<Uint8Array>;

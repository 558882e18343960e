// A GeoTIFF source decoded by the npm package `geotiff` (an optional peer
// dependency) and handed to the import module (wasm/geotiff_call.cpp),
// which decides everything the native reader decides: which tags and
// images it reads, which samples, every check and limit.  Here only the
// reader is called.
import { kImport, kTag } from '../dist/abi.js';
import { readSamples } from './geotiff_blocks.js';

const kInstall = 'GeoTIFF: importGrid reads GeoTIFF sources with the npm package geotiff, which is not '
  + 'installed: npm install geotiff (or give the module as importGrid\'s option geotiff)';

// The reader: the option, the page's global (geotiff's browser build), or
// the installed package.
async function reader(given, fail) {
  if (given) return given;
  if (globalThis.GeoTIFF?.fromArrayBuffer) return globalThis.GeoTIFF;
  try {
    return await import('geotiff');
  } catch {
    throw fail(kImport.unknownFormat, kInstall);
  }
}

// A tag's values as dravin_js_tiff_tag() takes them.
function tagValues(value) {
  if (typeof value === 'number') return [kTag.number, Float64Array.of(value)];
  if (typeof value === 'string') return [kTag.text, new TextEncoder().encode(value)];
  if (value instanceof Float64Array) return [kTag.doubles, value];
  if (value instanceof Uint16Array) return [kTag.shorts, value];
  if (ArrayBuffer.isView(value) || Array.isArray(value)) return [kTag.other, Float64Array.from(value, Number)];
  return null;
}

// What the reader threw, which may be an Error or a string.
const reason = (error) => (error instanceof Error ? error.message : String(error));

// Copies a typed array into the module's memory at p.
function put(lib, p, values) {
  lib.heapU8().set(new Uint8Array(values.buffer, values.byteOffset, values.byteLength), p);
}

/**
 * Imports the GeoTIFF in data: `run(session)` is dravin_js_import_tiff
 * with the options; returns its status.  `fail(code, text)` makes the
 * error to throw of a DRAVIN_IMPORT_* code.
 */
export async function importGeoTiff(lib, data, geotiff, run, fail) {
  const e = lib.e;
  const GeoTIFF = await reader(geotiff, fail);
  const session = e.dravin_js_tiff_new(data.length);
  if (session === 0) throw fail(kImport.outOfMemory, 'out of memory');
  try {
    const images = [];
    let tiff = null, count = 0;
    try {
      tiff = await GeoTIFF.fromArrayBuffer(data.buffer.slice(data.byteOffset, data.byteOffset + data.byteLength));
      count = await tiff.getImageCount();
    } catch (error) {
      throw fail(kImport.damaged, `GeoTIFF: ${reason(error)}`);
    }
    for (let i = 0; i < count && e.dravin_js_tiff_image(session); i++) {
      let image;
      try {
        image = await tiff.getImage(i);
      } catch (error) {
        const text = new TextEncoder().encode(reason(error));
        const p = lib.alloc(text.length);
        lib.heapU8().set(text, p);
        e.dravin_js_tiff_unreadable(session, p, text.length);
        e.free(p);
        break;
      }
      images.push(image);
      const ifd = image.fileDirectory;
      const tags = new Set([...ifd.actualizedFields.keys(), ...ifd.deferredFields.keys(), ...ifd.deferredArrays.keys()]);
      for (const tag of tags) {
        if (typeof tag !== 'number' || !e.dravin_js_tiff_wants_tag(tag)) continue;
        const given = tagValues(await ifd.loadValue(tag));
        if (!given) continue;
        const [kind, values] = given;
        const p = lib.alloc(values.byteLength);
        try {
          put(lib, p, values);
          e.dravin_js_tiff_tag(session, tag, kind, p, values.length);
        } finally {
          e.free(p);
        }
      }
    }
    let status = run(session);
    if (status === kImport.pixelsWanted) {
      for (let i = 0; i < images.length; i++) {
        const samples = [0, 1].map((which) => e.dravin_js_tiff_wanted(session, i, which));
        if (samples[0] < 0) continue;
        let planes;
        try {
          planes = await readSamples(GeoTIFF, images[i], samples);
        } catch (error) {
          throw fail(kImport.damaged, `GeoTIFF: image ${i + 1}: samples unreadable (${reason(error)})`);
        }
        for (const which of [0, 1]) {
          const plane = planes[which];
          const p = e.dravin_js_tiff_plane(session, i, which, plane.length);
          if (p === 0) throw fail(kImport.outOfMemory, 'out of memory for the samples');
          put(lib, p, plane);
        }
      }
      status = run(session);
    }
    if (status === kImport.pixelsWanted) throw new Error('the importer asked again for the samples it was given');
    return status;
  } finally {
    e.dravin_js_tiff_free(session);
  }
}

// Which source format the importer reads a file's bytes as, told by its
// first bytes as the importer tells them: 'NTv2', 'GeoTIFF', 'NADCON', or
// null for none.
export function sourceFormat(bytes) {
  const b = bytes;
  if (b.length >= 8 && String.fromCharCode(...b.subarray(0, 8)) === 'NUM_OREC') return 'NTv2';
  if (b.length >= 4 && ((b[0] === 0x49 && b[1] === 0x49 && (b[2] === 42 || b[2] === 43) && b[3] === 0) ||
                        (b[0] === 0x4d && b[1] === 0x4d && b[2] === 0 && (b[3] === 42 || b[3] === 43))))
    return 'GeoTIFF';
  if (b.length >= 96 && String.fromCharCode(...b.subarray(56, 62)) === 'NADGRD') return 'NADCON';
  return null;
}

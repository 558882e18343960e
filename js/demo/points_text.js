// Text of points in, text of converted points out, line for line as the
// tool's `dravin convert` writes them: the columns x and y replaced, every
// other character of the line kept; blank and # lines and a header passed
// through; a line that can't be read marked `* `; numbers fixed with N
// decimals or in the shortest text, as std::to_chars writes them.

const isBlank = (c) => c === ' ' || c === '\t' || c === '\r' || c === '\v' || c === '\f';
const kNumber = /^[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?$/;

function skipBlanks(line, i) {
  while (i < line.length && isBlank(line[i])) i++;
  return i;
}

// Where the column starting at i ends: at a blank, or at a comma too.
function columnEnd(line, i, commas) {
  while (i < line.length && !isBlank(line[i]) && !(commas && line[i] === ',')) i++;
  return i;
}

// A column's number: {value}, {outOfRange} (beyond the doubles, or a
// nonzero number below them) or null (not a number).
function number(text) {
  if (!kNumber.test(text)) return null;
  const value = Number(text);
  if (!Number.isFinite(value)) return { outOfRange: true };
  if (value === 0 && /[1-9]/.test(text.replace(/[eE].*/, ''))) return { outOfRange: true };
  return { value };
}

// Column k (0: x, 1: y): {begin, end}, or null when the line has fewer.
function findColumn(line, k, commas) {
  if (commas) {
    let p = 0;
    for (let i = 0; i < k; i++) {
      const comma = line.indexOf(',', p);
      if (comma < 0) return null;
      p = comma + 1;
    }
    const begin = skipBlanks(line, p);
    const end = columnEnd(line, begin, true);
    const after = skipBlanks(line, end);
    if ((after !== line.length && line[after] !== ',') || begin === end) return null;
    return { begin, end };
  }
  let p = skipBlanks(line, 0);
  for (let i = 0; p < line.length; i++) {
    const end = columnEnd(line, p, false);
    if (i === k) return { begin: p, end };
    p = skipBlanks(line, end);
  }
  return null;
}

// The line's point: {x, y, columns}, {header} (both columns there, neither
// a number nor holding a digit) or {failed}.
function readPoint(line, commas) {
  const cx = findColumn(line, 0, commas), cy = findColumn(line, 1, commas);
  if (!cx || !cy) return { failed: true };
  const tx = line.slice(cx.begin, cx.end), ty = line.slice(cy.begin, cy.end);
  const x = number(tx), y = number(ty);
  if (!x && !y && !/\d/.test(tx) && !/\d/.test(ty)) return { header: true, failed: true };
  if (!x || !y || x.outOfRange || y.outOfRange) return { failed: true };
  return { x: x.value, y: y.value, columns: [cx, cy] };
}

const passesThrough = (line) => {
  const i = skipBlanks(line, 0);
  return i === line.length || line[i] === '#';
};

// Whether the first line that decides separates columns with commas: the
// comma reading is tried first; a line that reads with blanks, or has no
// comma, decides for blanks; any other (a header "lon,lat") leaves it to
// the next.
function detectCommas(lines) {
  for (const line of lines) {
    if (passesThrough(line)) continue;
    if (!readPoint(line, true).failed) return true;
    if (!readPoint(line, false).failed || !line.includes(',')) return false;
  }
  return false;
}

/**
 * The points of a text: {lines, x, y, lineEnd, finalLineEnd}.  Each line is
 * {text} (passed through), {failed: text} or {point: index, text, columns};
 * lines end as the first line end shows (LF, CR LF with the CR kept in the
 * line, or a lone CR).
 */
export function readPoints(text) {
  const first = text.search(/[\r\n]/);
  const lineEnd = first >= 0 && text[first] === '\r' && text[first + 1] !== '\n' ? '\r' : '\n';
  const parts = text.split(lineEnd);
  const finalLineEnd = text.endsWith(lineEnd);
  if (finalLineEnd || text === '') parts.pop();
  const commas = detectCommas(parts);
  const lines = [];
  const xs = [], ys = [];
  let firstContent = true;
  for (const line of parts) {
    if (passesThrough(line)) {
      lines.push({ text: line });
      continue;
    }
    const p = readPoint(line, commas);
    // A file's first line with no number where x and y go: a header.
    if (p.header && firstContent) lines.push({ text: line });
    else if (p.failed) lines.push({ failed: line });
    else {
      lines.push({ point: xs.length, text: line, columns: p.columns });
      xs.push(p.x);
      ys.push(p.y);
    }
    firstContent = false;
  }
  return { lines, x: Float64Array.from(xs), y: Float64Array.from(ys), lineEnd, finalLineEnd };
}

// v = mantissa * 2^exponent, exactly, for a finite v >= 0.
function binary(v) {
  const view = new DataView(new ArrayBuffer(8));
  view.setFloat64(0, v);
  const bits = view.getBigUint64(0);
  const e = Number((bits >> 52n) & 0x7ffn);
  const m = bits & 0xfffffffffffffn;
  return e === 0 ? { mantissa: m, exponent: -1074 } : { mantissa: m | (1n << 52n), exponent: e - 1075 };
}

/** v with d decimals, rounded exactly, half to even, as printf's %.*f. */
export function fixed(v, d) {
  const sign = v < 0 || Object.is(v, -0) ? '-' : '';
  const { mantissa, exponent } = binary(Math.abs(v));
  let n = mantissa * 10n ** BigInt(d);
  if (exponent >= 0) {
    n <<= BigInt(exponent);
  } else {
    const den = 1n << BigInt(-exponent);
    const q = n / den, r2 = (n % den) * 2n;
    n = r2 > den || (r2 === den && (q & 1n) === 1n) ? q + 1n : q;
  }
  const digits = n.toString().padStart(d + 1, '0');
  return d === 0 ? sign + digits : `${sign}${digits.slice(0, -d)}.${digits.slice(-d)}`;
}

/** The shortest text that reads back to v: to_chars' choice of %f or %e. */
export function shortest(v) {
  const [significand, e] = v.toExponential().split('e');
  const exponent = Number(e);
  const digits = significand.replace(/^-/, '').replace('.', '');
  const sign = v < 0 || Object.is(v, -0) ? '-' : '';
  const scientific = `${sign}${digits[0]}${digits.length > 1 ? '.' + digits.slice(1) : ''}e${exponent < 0 ? '-' : '+'}` +
    String(Math.abs(exponent)).padStart(2, '0');
  let plain;
  // A whole number in %f has every digit of its exact value.
  if (exponent >= digits.length - 1) plain = fixed(v, 0);
  else if (exponent >= 0) plain = `${sign}${digits.slice(0, exponent + 1)}.${digits.slice(exponent + 1)}`;
  else plain = `${sign}0.${'0'.repeat(-exponent - 1)}${digits}`;
  return plain.length <= scientific.length ? plain : scientific;
}

/**
 * The text of converted points: read's lines with the columns of point i
 * replaced by x[i] and y[i], with decimals (null: the shortest text).  A
 * point whose status (optional, toGps's) says not converged is marked as a
 * line that can't be read, as the tool marks it.
 */
export function writePoints(read, x, y, decimals = null, status = null) {
  const format = decimals === null ? shortest : (v) => fixed(v, decimals);
  const out = read.lines.map((line) => {
    if (line.failed !== undefined) return `* ${line.failed}`;
    if (line.point === undefined) return line.text;
    if (status && status[line.point] === 2) return `* ${line.text}`;
    const [cx, cy] = line.columns;
    const t = line.text;
    return t.slice(0, cx.begin) + format(x[line.point]) + t.slice(cx.end, cy.begin) + format(y[line.point]) +
      t.slice(cy.end);
  });
  return out.join(read.lineEnd) + (read.finalLineEnd ? read.lineEnd : '');
}

// Text of points in, text of converted points out, line for line as the
// tool's `dravin convert` writes them: `x y` or `x,y` first, the rest of
// the line kept; blank and # lines passed through; a line that can't be
// read marked `* `; numbers fixed with N decimals or in the shortest text,
// as std::to_chars writes them.

const kBlank = /[ \t\r\v\f]/;
const kNumber = /^[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?$/;

function skipBlanks(line, i) {
  while (i < line.length && kBlank.test(line[i])) i++;
  return i;
}

// The column starting at i: up to a blank or, in a comma-separated line, a
// comma.
function column(line, i, commas) {
  let end = i;
  while (end < line.length && !kBlank.test(line[end]) && !(commas && line[end] === ',')) end++;
  return end;
}

function number(text) {
  if (!kNumber.test(text)) return null;
  const v = Number(text);
  return Number.isFinite(v) ? v : null;
}

// {x, y, rest} for a line with a point in the given layout, else null.
function readPoint(line, commas) {
  let i = skipBlanks(line, 0);
  let end = column(line, i, commas);
  const x = number(line.slice(i, end));
  i = skipBlanks(line, end);
  if (commas) {
    if (line[i] !== ',') return null;
    i = skipBlanks(line, i + 1);
  } else if (i === end) {
    return null;
  }
  end = column(line, i, commas);
  const y = number(line.slice(i, end));
  if (x === null || y === null) return null;
  return { x, y, rest: line.slice(end) };
}

function passesThrough(line) {
  const i = skipBlanks(line, 0);
  return i === line.length || line[i] === '#';
}

/**
 * The points of a text: {lines, points, layout}.  Each line is either
 * {text} (passed through), {failed: text} or {point: index, rest}; the
 * first line with a point decides whether columns are separated by blanks
 * or commas.
 */
export function readPoints(text) {
  const lines = [];
  const xs = [], ys = [];
  let commas = null;
  const parts = text.split('\n');
  const ends = text.endsWith('\n');
  if (ends) parts.pop();
  for (const line of parts) {
    if (passesThrough(line)) {
      lines.push({ text: line });
      continue;
    }
    let p = null;
    if (commas === null) {
      p = readPoint(line, false);
      if (p) commas = false;
      else if ((p = readPoint(line, true))) commas = true;
    } else {
      p = readPoint(line, commas);
    }
    if (!p) {
      lines.push({ failed: line });
      continue;
    }
    lines.push({ point: xs.length, rest: p.rest });
    xs.push(p.x);
    ys.push(p.y);
  }
  return { lines, x: Float64Array.from(xs), y: Float64Array.from(ys), commas: commas === true, finalNewline: ends };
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
 * The text of converted points: read's lines with the point at index i
 * replaced by (x[i], y[i]), with decimals (null: the shortest text).
 */
export function writePoints(read, x, y, decimals = null) {
  const format = decimals === null ? shortest : (v) => fixed(v, decimals);
  const sep = read.commas ? ',' : ' ';
  const out = read.lines.map((line) => {
    if (line.text !== undefined) return line.text;
    if (line.failed !== undefined) return `* ${line.failed}`;
    return format(x[line.point]) + sep + format(y[line.point]) + line.rest;
  });
  return out.join('\n') + (read.finalNewline && out.length > 0 ? '\n' : '');
}

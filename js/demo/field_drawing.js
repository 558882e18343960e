// The drawing of a grid's shift field: a colour map of the shift's size,
// arrows for its direction, the outline of the defined area, the points.

const kBlock = 4; // pixels a colour cell
const kArrowStep = 48; // pixels between arrows
const kMetresPerDegree = 111195; // on a sphere of the Earth's mean radius

// Viridis-like stops, from small to large shifts.
const kStops = [[68, 1, 84], [59, 82, 139], [33, 145, 140], [94, 201, 98], [253, 231, 37]];

function colour(t) {
  const u = Math.min(Math.max(t, 0), 1) * (kStops.length - 1);
  const i = Math.min(Math.floor(u), kStops.length - 2);
  const f = u - i;
  return kStops[i].map((c, k) => Math.round(c + (kStops[i + 1][k] - c) * f));
}

// The area drawn: the grid's defined area, or its accepted range, with a
// margin; x stretched by the cosine of the middle latitude.
function view(canvas, info) {
  const a = area(info);
  const mx = (a.east - a.west) * 0.08 || 1, my = (a.north - a.south) * 0.08 || 1;
  const west = a.west - mx, east = a.east + mx, south = a.south - my, north = a.north + my;
  const stretch = Math.cos(((south + north) / 2) * Math.PI / 180) || 1;
  const scale = Math.min(canvas.width / ((east - west) * stretch), canvas.height / (north - south));
  const w = (east - west) * stretch * scale, h = (north - south) * scale;
  const ox = (canvas.width - w) / 2, oy = (canvas.height - h) / 2;
  return {
    toPixel: (x, y) => [ox + (x - west) * stretch * scale, oy + (north - y) * scale],
    toDegrees: (px, py) => [west + (px - ox) / (stretch * scale), north - (py - oy) / scale],
    left: ox, top: oy, width: w, height: h, stretch,
  };
}

/** The grid's defined area where it has one, else its accepted range. */
export function area(info) {
  if (info.definedArea) return info.definedArea;
  const r = info.range;
  return { west: r.xFirst, south: r.yFirst, east: r.xLast, north: r.yLast };
}

// The shift at each point, in metres east and north, and whether the grid
// converts it.
function shifts(grid, xs, ys) {
  const [mx, my] = grid.toMas(xs, ys);
  const inside = grid.contains(xs, ys);
  const east = new Float64Array(xs.length), north = new Float64Array(xs.length);
  for (let i = 0; i < xs.length; i++) {
    east[i] = (mx[i] - xs[i]) * kMetresPerDegree * Math.cos(ys[i] * Math.PI / 180);
    north[i] = (my[i] - ys[i]) * kMetresPerDegree;
  }
  return { east, north, inside };
}

function drawColours(ctx, grid, v) {
  const cols = Math.ceil(v.width / kBlock), rows = Math.ceil(v.height / kBlock);
  const xs = new Float64Array(cols * rows), ys = new Float64Array(cols * rows);
  for (let r = 0; r < rows; r++)
    for (let c = 0; c < cols; c++) {
      const [x, y] = v.toDegrees(Math.round(v.left) + (c + 0.5) * kBlock, Math.round(v.top) + (r + 0.5) * kBlock);
      xs[r * cols + c] = x;
      ys[r * cols + c] = y;
    }
  const s = shifts(grid, xs, ys);
  let lo = Infinity, hi = -Infinity;
  const size = new Float64Array(xs.length);
  for (let i = 0; i < xs.length; i++) {
    size[i] = Math.hypot(s.east[i], s.north[i]);
    if (s.inside[i]) { lo = Math.min(lo, size[i]); hi = Math.max(hi, size[i]); }
  }
  // Whole pixels, so that neighbouring cells leave no seam.
  const x0 = Math.round(v.left), y0 = Math.round(v.top);
  const w = Math.min(cols * kBlock, ctx.canvas.width - x0), h = Math.min(rows * kBlock, ctx.canvas.height - y0);
  const image = ctx.createImageData(w, h);
  for (let py = 0; py < h; py++)
    for (let px = 0; px < w; px++) {
      const i = Math.floor(py / kBlock) * cols + Math.floor(px / kBlock);
      const [r, g, b] = s.inside[i] ? colour((size[i] - lo) / (hi - lo || 1)) : [232, 232, 232];
      const at = 4 * (py * w + px);
      image.data[at] = r;
      image.data[at + 1] = g;
      image.data[at + 2] = b;
      image.data[at + 3] = 255;
    }
  ctx.putImageData(image, x0, y0);
  return { lo, hi };
}

function drawArrows(ctx, grid, v, hi) {
  const xs = [], ys = [], at = [];
  for (let py = v.top + kArrowStep / 2; py < v.top + v.height; py += kArrowStep)
    for (let px = v.left + kArrowStep / 2; px < v.left + v.width; px += kArrowStep) {
      const [x, y] = v.toDegrees(px, py);
      xs.push(x); ys.push(y); at.push([px, py]);
    }
  const s = shifts(grid, Float64Array.from(xs), Float64Array.from(ys));
  ctx.strokeStyle = 'rgba(255,255,255,0.9)';
  ctx.fillStyle = 'rgba(255,255,255,0.9)';
  ctx.lineWidth = 1.5;
  for (let i = 0; i < at.length; i++) {
    if (!s.inside[i] || !(hi > 0)) continue;
    const length = (kArrowStep * 0.8 * Math.hypot(s.east[i], s.north[i])) / hi;
    const angle = Math.atan2(-s.north[i], s.east[i]);
    const [px, py] = at[i];
    const ex = px + Math.cos(angle) * length, ey = py + Math.sin(angle) * length;
    ctx.beginPath();
    ctx.moveTo(px, py);
    ctx.lineTo(ex, ey);
    ctx.stroke();
    ctx.beginPath();
    ctx.moveTo(ex, ey);
    ctx.lineTo(ex - 6 * Math.cos(angle - 0.4), ey - 6 * Math.sin(angle - 0.4));
    ctx.lineTo(ex - 6 * Math.cos(angle + 0.4), ey - 6 * Math.sin(angle + 0.4));
    ctx.closePath();
    ctx.fill();
  }
}

function drawOutline(ctx, info, v) {
  const a = area(info);
  const [x0, y0] = v.toPixel(a.west, a.north);
  const [x1, y1] = v.toPixel(a.east, a.south);
  ctx.strokeStyle = '#d62728';
  ctx.lineWidth = 2;
  ctx.setLineDash([8, 4]);
  ctx.strokeRect(x0, y0, x1 - x0, y1 - y0);
  ctx.setLineDash([]);
}

function drawPoints(ctx, grid, v, points) {
  if (!points || points.x.length === 0) return;
  const inside = grid.contains(points.x, points.y);
  for (let i = 0; i < points.x.length; i++) {
    const [px, py] = v.toPixel(points.x[i], points.y[i]);
    if (!Number.isFinite(px) || !Number.isFinite(py)) continue;
    ctx.beginPath();
    ctx.arc(Math.min(Math.max(px, 4), ctx.canvas.width - 4), Math.min(Math.max(py, 4), ctx.canvas.height - 4), 4, 0,
      2 * Math.PI);
    ctx.fillStyle = inside[i] ? '#ff7f0e' : '#7f7f7f';
    ctx.fill();
    ctx.strokeStyle = '#000';
    ctx.lineWidth = 1;
    ctx.stroke();
  }
}

function drawScale(ctx, lo, hi) {
  // Top right, on a white box: the longitudes' labels keep the bottom.
  const w = 160, h = 10, x = ctx.canvas.width - w - 12, y = 10;
  ctx.fillStyle = 'rgba(255,255,255,0.9)';
  ctx.fillRect(x - 6, y - 4, w + 12, h + 20);
  for (let i = 0; i < w; i++) {
    const [r, g, b] = colour(i / (w - 1));
    ctx.fillStyle = `rgb(${r},${g},${b})`;
    ctx.fillRect(x + i, y, 1, h);
  }
  ctx.fillStyle = '#000';
  ctx.font = '11px sans-serif';
  ctx.textBaseline = 'top';
  const text = (m) => (m >= 10 ? m.toFixed(0) : m.toFixed(2));
  ctx.fillText(`${text(lo)} m`, x, y + h + 2);
  ctx.textAlign = 'right';
  ctx.fillText(`${text(hi)} m`, x + w, y + h + 2);
  ctx.textAlign = 'left';
}

// Round steps of degrees an axis is marked by.
const kSteps = [0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.25, 0.5, 1, 2, 5, 10, 15, 30, 45, 90];

/** The marks from lo to hi: multiples of the finest round step that gives at most most of them. */
export function degreeTicks(lo, hi, most) {
  const step = kSteps.find((s) => Math.floor(hi / s) - Math.ceil(lo / s) + 1 <= most) ?? 180;
  const ticks = [];
  for (let k = Math.ceil(lo / step); k * step <= hi; k++) ticks.push(Number((k * step).toFixed(6)));
  return ticks;
}

// Longitudes along the bottom, latitudes up the left: a faint line across
// the drawing at each, labelled in degrees.
function drawAxes(ctx, v) {
  const [west, south] = v.toDegrees(v.left, v.top + v.height);
  const [east, north] = v.toDegrees(v.left + v.width, v.top);
  const ticks = { x: degreeTicks(west, east, 8), y: degreeTicks(south, north, 8) };
  ctx.strokeStyle = 'rgba(0,0,0,0.35)';
  ctx.lineWidth = 1;
  ctx.font = '11px sans-serif';
  const label = (text, x, y, align, baseline) => {
    ctx.textAlign = align;
    ctx.textBaseline = baseline;
    const w = ctx.measureText(text).width;
    ctx.fillStyle = 'rgba(255,255,255,0.85)';
    ctx.fillRect(align === 'center' ? x - w / 2 - 2 : x - 2, baseline === 'bottom' ? y - 13 : y - 7, w + 4, 14);
    ctx.fillStyle = '#000';
    ctx.fillText(text, x, y);
  };
  for (const x of ticks.x) {
    const [px] = v.toPixel(x, south);
    ctx.beginPath();
    ctx.moveTo(Math.round(px) + 0.5, v.top);
    ctx.lineTo(Math.round(px) + 0.5, v.top + v.height);
    ctx.stroke();
    label(`${x}°`, px, v.top + v.height - 2, 'center', 'bottom');
  }
  for (const y of ticks.y) {
    const [, py] = v.toPixel(west, y);
    ctx.beginPath();
    ctx.moveTo(v.left, Math.round(py) + 0.5);
    ctx.lineTo(v.left + v.width, Math.round(py) + 0.5);
    ctx.stroke();
    label(`${y}°`, v.left + 4, py, 'left', 'middle');
  }
  ctx.textAlign = 'left';
  return ticks;
}

/**
 * Draws the grid's shift field, its defined area, points {x, y} and degree
 * axes; returns the axes' marks, {x, y} in degrees.
 */
export function drawField(canvas, grid, points) {
  const ctx = canvas.getContext('2d');
  ctx.fillStyle = '#fff';
  ctx.fillRect(0, 0, canvas.width, canvas.height);
  const v = view(canvas, grid.info);
  const { lo, hi } = drawColours(ctx, grid, v);
  drawArrows(ctx, grid, v, hi);
  const ticks = drawAxes(ctx, v);
  drawOutline(ctx, grid.info, v);
  drawPoints(ctx, grid, v, points);
  if (Number.isFinite(lo)) drawScale(ctx, lo, hi);
  return ticks;
}

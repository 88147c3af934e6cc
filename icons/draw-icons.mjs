// Draws the Larkmoor grid mark as raster images and writes the icon files:
//   icons/icon.ico            six PNG-compressed images: 32, 16, 24, 48, 64, 256
//   icons/icon.png            512 x 512
//   icons/32x32.png           for the Linux desktop entry
//   icons/128x128.png         for the Linux desktop entry
//   ui/public/Larkmoor-Logo-No-BG.png   512 x 512
//
// Run from anywhere: `node icons/draw-icons.mjs`. Only Node built-ins are used,
// and the output is byte-for-byte the same on every run.

import { deflateSync } from "node:zlib";
import { mkdirSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, "..");

// ---------------------------------------------------------------------------
// The design, in units of a 40 x 40 square.

const DESIGN_SIZE = 40;
const CELL_SIDE = 6.8;
const CELL_RADIUS = 1;
const cellStart = (k) => 1 + 7.8 * k;

// Colours as [r, g, b, a]. The faint cells are a translucent near-black so
// that they show as a light shade of whatever lies behind the icon.
const COLOURS = {
  G: [0x92, 0x92, 0x92, 255],
  L: [0x68, 0xa6, 0x6e, 255],
  T: [0x4f, 0xbf, 0xb6, 255],
  F: [0x13, 0x13, 0x13, 38],
};

const GRID = ["GFFTF", "LFTTF", "FFTFF", "FTTFL", "FTFFG"];

// Unrounded rectangles that join neighbouring teal cells into one staircase.
const TEAL_BRIDGES = [
  { x0: 8.8, x1: 15.6, y0: 28.6535, y1: 34.9238 },
  { x0: 16.6, x1: 23.4, y0: 20.2648, y1: 26.5352 },
  { x0: 16.6, x1: 23.4, y0: 12.9648, y1: 19.2352 },
  { x0: 24.4, x1: 31.2, y0: 5.16892, y1: 11.4392 },
  { x0: 19.1633, x1: 25.4336, y0: 8.8, y1: 15.6 },
  { x0: 14.0367, x1: 20.307, y0: 24.4168, y1: 31.2 },
];

function insideRoundedSquare(x, y, x0, y0, side, r) {
  const x1 = x0 + side;
  const y1 = y0 + side;
  if (x < x0 || x >= x1 || y < y0 || y >= y1) return false;
  const dx = Math.max(x0 + r - x, x - (x1 - r), 0);
  const dy = Math.max(y0 + r - y, y - (y1 - r), 0);
  return dx * dx + dy * dy <= r * r;
}

function insideBridge(x, y) {
  for (const b of TEAL_BRIDGES) {
    if (x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1) return true;
  }
  return false;
}

// The fill letter at a design point, or null for the transparent background.
// Cells never overlap each other (a gap of 1 separates them), and the bridges
// lie only between teal cells, so at most one colour applies to any point.
function fillAt(x, y) {
  const col = Math.floor((x - 1) / 7.8);
  const row = Math.floor((y - 1) / 7.8);
  if (col >= 0 && col < 5 && row >= 0 && row < 5) {
    if (insideRoundedSquare(x, y, cellStart(col), cellStart(row), CELL_SIDE, CELL_RADIUS)) {
      return GRID[row][col];
    }
  }
  return insideBridge(x, y) ? "T" : null;
}

// ---------------------------------------------------------------------------
// Rasterising by supersampling.
//
// Each pixel takes SAMPLES x SAMPLES evenly spaced samples. The samples'
// colours are averaged with alpha weighting and the result is stored
// unpremultiplied, so a pixel that one shape covers partly keeps that shape's
// colour exactly and only its alpha falls with the coverage.

const SAMPLES = 16;

function rasterise(size) {
  const scale = DESIGN_SIZE / size;
  const pixels = Buffer.alloc(size * size * 4);
  const offsets = [];
  for (let i = 0; i < SAMPLES; i++) offsets.push((i + 0.5) / SAMPLES);
  const total = SAMPLES * SAMPLES;

  for (let py = 0; py < size; py++) {
    for (let px = 0; px < size; px++) {
      let sumA = 0;
      let sumR = 0;
      let sumG = 0;
      let sumB = 0;
      for (const oy of offsets) {
        const y = (py + oy) * scale;
        for (const ox of offsets) {
          const fill = fillAt((px + ox) * scale, y);
          if (fill === null) continue;
          const [r, g, b, a] = COLOURS[fill];
          sumA += a;
          sumR += r * a;
          sumG += g * a;
          sumB += b * a;
        }
      }
      const o = (py * size + px) * 4;
      const alpha = Math.round(sumA / total);
      if (alpha === 0) continue; // fully transparent pixels stay 0,0,0,0
      pixels[o] = Math.round(sumR / sumA);
      pixels[o + 1] = Math.round(sumG / sumA);
      pixels[o + 2] = Math.round(sumB / sumA);
      pixels[o + 3] = alpha;
    }
  }
  return pixels;
}

// ---------------------------------------------------------------------------
// PNG encoding: 8-bit RGBA (colour type 6), not interlaced.

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

function crc32(buf) {
  let c = 0xffffffff;
  for (let i = 0; i < buf.length; i++) c = CRC_TABLE[(c ^ buf[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, "ascii");
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Filters every scanline with each of the five PNG filters and keeps the one
// whose bytes, read as signed values, have the smallest absolute sum.
function filterScanlines(pixels, size) {
  const stride = size * 4;
  const out = Buffer.alloc((stride + 1) * size);
  const candidate = Buffer.alloc(stride);
  const best = Buffer.alloc(stride);
  for (let y = 0; y < size; y++) {
    const line = pixels.subarray(y * stride, (y + 1) * stride);
    const prev = y > 0 ? pixels.subarray((y - 1) * stride, y * stride) : null;
    let bestType = 0;
    let bestScore = Infinity;
    for (let type = 0; type < 5; type++) {
      let score = 0;
      for (let i = 0; i < stride; i++) {
        const a = i >= 4 ? line[i - 4] : 0;
        const b = prev ? prev[i] : 0;
        const c = prev && i >= 4 ? prev[i - 4] : 0;
        let v;
        switch (type) {
          case 0: v = line[i]; break;
          case 1: v = line[i] - a; break;
          case 2: v = line[i] - b; break;
          case 3: v = line[i] - ((a + b) >> 1); break;
          default: v = line[i] - paeth(a, b, c); break;
        }
        v &= 0xff;
        candidate[i] = v;
        score += v < 128 ? v : 256 - v;
      }
      if (score < bestScore) {
        bestScore = score;
        bestType = type;
        candidate.copy(best);
      }
    }
    const o = y * (stride + 1);
    out[o] = bestType;
    best.copy(out, o + 1);
  }
  return out;
}

function encodePng(pixels, size) {
  const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(size, 0);
  ihdr.writeUInt32BE(size, 4);
  ihdr[8] = 8; // bit depth
  ihdr[9] = 6; // colour type: RGBA
  ihdr[10] = 0; // compression
  ihdr[11] = 0; // filter method
  ihdr[12] = 0; // no interlace
  const idat = deflateSync(filterScanlines(pixels, size), { level: 9 });
  return Buffer.concat([
    signature,
    chunk("IHDR", ihdr),
    chunk("IDAT", idat),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

// ---------------------------------------------------------------------------
// ICO container holding PNG images.

function encodeIco(images) {
  const header = Buffer.alloc(6);
  header.writeUInt16LE(0, 0); // reserved
  header.writeUInt16LE(1, 2); // type: icon
  header.writeUInt16LE(images.length, 4);
  const entries = [];
  let offset = 6 + 16 * images.length;
  for (const { size, png } of images) {
    const e = Buffer.alloc(16);
    e[0] = size >= 256 ? 0 : size; // width; 0 stands for 256
    e[1] = size >= 256 ? 0 : size; // height
    e[2] = 0; // colour count
    e[3] = 0; // reserved
    e.writeUInt16LE(1, 4); // planes
    e.writeUInt16LE(32, 6); // bits per pixel
    e.writeUInt32LE(png.length, 8);
    e.writeUInt32LE(offset, 12);
    offset += png.length;
    entries.push(e);
  }
  return Buffer.concat([header, ...entries, ...images.map((i) => i.png)]);
}

// ---------------------------------------------------------------------------

const pngCache = new Map();
function pngOfSize(size) {
  if (!pngCache.has(size)) pngCache.set(size, encodePng(rasterise(size), size));
  return pngCache.get(size);
}

function write(relPath, data) {
  const path = join(root, relPath);
  mkdirSync(dirname(path), { recursive: true });
  writeFileSync(path, data);
  console.log(`${relPath}: ${data.length} bytes`);
}

const ICO_SIZES = [32, 16, 24, 48, 64, 256];
write("icons/icon.ico", encodeIco(ICO_SIZES.map((size) => ({ size, png: pngOfSize(size) }))));
write("icons/icon.png", pngOfSize(512));
write("icons/32x32.png", pngOfSize(32));
write("icons/128x128.png", pngOfSize(128));
write("ui/public/Larkmoor-Logo-No-BG.png", pngOfSize(512));

// Rasterises the mark into public/favicon.ico (32x32, 32-bit BMP inside an
// ICO container). Run by hand when the mark changes; the result is committed.
import { writeFileSync } from 'node:fs';

const SIZE = 32;
const SAMPLES = 4;
const INK = [0x0a, 0x0a, 0x0a];

function coverage(px, py) {
  let hit = 0;
  for (let sy = 0; sy < SAMPLES; sy++) {
    for (let sx = 0; sx < SAMPLES; sx++) {
      const x = px + (sx + 0.5) / SAMPLES;
      const y = py + (sy + 0.5) / SAMPLES;
      const l1 = Math.abs(x - 16) + Math.abs(y - 16);
      const onOutline = Math.abs(l1 - 12.5) / Math.SQRT2 <= 0.625;
      const inCore = x >= 13.5 && x <= 18.5 && y >= 13.5 && y <= 18.5;
      if (onOutline || inCore) hit++;
    }
  }
  return hit / (SAMPLES * SAMPLES);
}

const pixels = Buffer.alloc(SIZE * SIZE * 4);
for (let y = 0; y < SIZE; y++) {
  for (let x = 0; x < SIZE; x++) {
    // BMP rows run bottom-up.
    const o = ((SIZE - 1 - y) * SIZE + x) * 4;
    pixels[o] = INK[2];
    pixels[o + 1] = INK[1];
    pixels[o + 2] = INK[0];
    pixels[o + 3] = Math.round(coverage(x, y) * 255);
  }
}
const andMask = Buffer.alloc(SIZE * 4, 0);

const header = Buffer.alloc(40);
header.writeUInt32LE(40, 0);
header.writeInt32LE(SIZE, 4);
header.writeInt32LE(SIZE * 2, 8);
header.writeUInt16LE(1, 12);
header.writeUInt16LE(32, 14);
header.writeUInt32LE(0, 16);
header.writeUInt32LE(pixels.length + andMask.length, 20);

const image = Buffer.concat([header, pixels, andMask]);
const dir = Buffer.alloc(6 + 16);
dir.writeUInt16LE(0, 0);
dir.writeUInt16LE(1, 2);
dir.writeUInt16LE(1, 4);
dir.writeUInt8(SIZE, 6);
dir.writeUInt8(SIZE, 7);
dir.writeUInt8(0, 8);
dir.writeUInt8(0, 9);
dir.writeUInt16LE(1, 10);
dir.writeUInt16LE(32, 12);
dir.writeUInt32LE(image.length, 14);
dir.writeUInt32LE(22, 18);

const out = new URL('../public/favicon.ico', import.meta.url);
writeFileSync(out, Buffer.concat([dir, image]));
console.log(`wrote ${out.pathname} (${22 + image.length} bytes)`);

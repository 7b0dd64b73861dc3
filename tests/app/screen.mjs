// What the screen shows, read from the frame buffer Xvfb keeps in a file
// (the app tier starts it with -fbdir and names the file in
// NOLT_TEST_SCREEN): the pixels as they are on screen, not as the app would
// draw them anew when asked.
import { readFileSync } from "node:fs";

const hex = (byte) => byte.toString(16).padStart(2, "0");

/** The colours ("#rrggbb") at `points`, [x, y] on the screen; null for a point off it. */
export function screenColours(points) {
  const file = process.env.NOLT_TEST_SCREEN;
  if (!file) throw new Error("NOLT_TEST_SCREEN is not set: the app tier starts Xvfb with -fbdir");
  const data = readFileSync(file);
  // An XWD file: a header of big-endian 32-bit fields, a colour map, then the rows.
  const field = (index) => data.readUInt32BE(index * 4);
  const [headerSize, width, height, bitsPerPixel, bytesPerLine, colours] = [field(0), field(4), field(5), field(11), field(12), field(19)];
  if (bitsPerPixel !== 32) throw new Error(`the screen has ${bitsPerPixel} bits a pixel, not 32`);
  const rows = headerSize + colours * 12;
  return points.map(([x, y]) => {
    if (x < 0 || y < 0 || x >= width || y >= height) return null;
    const at = rows + y * bytesPerLine + x * 4; // B, G, R, unused
    return `#${hex(data[at + 2])}${hex(data[at + 1])}${hex(data[at])}`;
  });
}

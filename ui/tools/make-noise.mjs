// Renders the grain behind the home and site pages into theme/noise.png: a
// tile of SVG fractal noise, drawn once here in Chromium instead of in every
// window. As an SVG filter the page kept the image's own document, the XML
// parser and the filter's buffers, about 2 MB, and drew it in software on
// each start. Run by hand when the grain changes; the result is committed.
//   node tools/make-noise.mjs
import { writeFileSync } from 'node:fs';
import { chromium } from 'playwright-core';

// Stitched at its own size, so the tile repeats without a seam.
const TILE = 128;
const svg =
  `<svg xmlns="http://www.w3.org/2000/svg" width="${TILE}" height="${TILE}" viewBox="0 0 ${TILE} ${TILE}">` +
  `<filter id="n"><feTurbulence type="fractalNoise" baseFrequency="0.85" numOctaves="4" stitchTiles="stitch"/></filter>` +
  `<rect width="100%" height="100%" filter="url(#n)"/></svg>`;

const browser = await chromium.launch({ executablePath: process.env.NOLT_CHROMIUM ?? '/usr/bin/chromium' });
try {
  const page = await browser.newPage({ viewport: { width: TILE, height: TILE }, deviceScaleFactor: 1 });
  await page.setContent(`<html><body style="margin:0;background:transparent">${svg}</body></html>`);
  const png = await page.locator('svg').screenshot({ omitBackground: true });
  writeFileSync(new URL('../theme/noise.png', import.meta.url), png);
  console.log(`theme/noise.png: ${TILE}x${TILE}, ${png.length} bytes`);
} finally {
  await browser.close();
}

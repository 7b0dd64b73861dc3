import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';
import type { Plugin } from 'vite';
import preact from '@preact/preset-vite';
import tailwindcss from '@tailwindcss/vite';

// The registry site the fallbacks talk to is fixed at build time. Tests build
// a separate copy pointed at the local sample registry.
const DEFAULT_REGISTRY_BASE = 'https://registry.vorn.network';
const registryBase = (process.env.VITE_NOLT_REGISTRY_BASE ?? DEFAULT_REGISTRY_BASE).trim().replace(/\/+$/, '');

// The theme script runs inline before anything loads; its one source is
// theme/early-theme.js, which the shell's fallback page takes in too.
const EARLY_THEME_MARK = '<!-- theme/early-theme.js, put inline by the build -->';

function earlyThemeScript(): Plugin {
  return {
    name: 'nolt-early-theme',
    transformIndexHtml(html) {
      if (!html.includes(EARLY_THEME_MARK)) throw new Error(`index.html has no ${EARLY_THEME_MARK}`);
      const script = readFileSync(new URL('./theme/early-theme.js', import.meta.url), 'utf8');
      return html.replace(EARLY_THEME_MARK, () => `<script>\n${script}</script>`);
    },
  };
}

// The interface's first frame, drawn at build time into the page
// (chrome/firstFrame.tsx), and the inline script that keeps the clicks made
// on it until the interface's script takes over (chrome/first-frame.js).
const ROOT_MARK = '<div id="root"></div>';

// The interface's entry script and its style sheet, as the build writes them into the page.
const ENTRY_TAG = /<script type="module" crossorigin src="([^"]+)"><\/script>\s*/;
const STYLE_TAG = /<link rel="stylesheet" crossorigin href="\/([^"]+)">/;

function firstFrame(): Plugin {
  return {
    name: 'nolt-first-frame',
    apply: 'build',
    transformIndexHtml: {
      // After the build has put its own tags in: the entry's tag is taken
      // out, the inline script loads it once the first frame is drawn.
      order: 'post',
      // The style sheet goes inline too: the first frame needs it, and a
      // request of its own would wait for the window's main thread, which
      // is busy showing the window while the page loads.
      async handler(html, context) {
        if (!html.includes(ROOT_MARK)) throw new Error(`index.html has no ${ROOT_MARK}`);
        const entry = ENTRY_TAG.exec(html);
        if (entry === null) throw new Error('index.html has no entry script');
        const style = STYLE_TAG.exec(html);
        const sheet = style === null ? undefined : context.bundle?.[style[1]];
        if (style === null || sheet?.type !== 'asset') throw new Error('index.html has no style sheet of the build');
        // Nothing else asks for the sheet.
        delete context.bundle?.[style[1]];
        const markup = await renderFirstFrame();
        const source = readFileSync(new URL('./chrome/first-frame.js', import.meta.url), 'utf8');
        if (!source.includes("'NOLT_ENTRY'")) throw new Error("chrome/first-frame.js has no 'NOLT_ENTRY'");
        const script = source.replace("'NOLT_ENTRY'", () => JSON.stringify(entry[1]));
        return html
          .replace(entry[0], '')
          .replace(style[0], () => `<style>${String(sheet.source)}</style>`)
          .replace(ROOT_MARK, () => `<div id="root">${markup}</div>\n    <script>\n${script}</script>`);
      },
    },
  };
}

// chrome/firstFrame.tsx run in Node by a server of Vite's own, with the
// interface's JSX and definitions.
async function renderFirstFrame(): Promise<string> {
  const { createServer } = await import('vite');
  const server = await createServer({
    configFile: false,
    root: fileURLToPath(new URL('.', import.meta.url)),
    logLevel: 'error',
    plugins: [preact()],
    define: registryDefine,
    server: { middlewareMode: true, hmr: false, ws: false },
    appType: 'custom',
    optimizeDeps: { noDiscovery: true, include: [] },
  });
  try {
    const entry = (await server.ssrLoadModule('/chrome/firstFrame.tsx')) as { firstFrameMarkup(): string };
    return entry.firstFrameMarkup();
  } finally {
    await server.close();
  }
}

const registryDefine = { __NOLT_REGISTRY_BASE__: JSON.stringify(registryBase || DEFAULT_REGISTRY_BASE) };

export default defineConfig({
  plugins: [earlyThemeScript(), firstFrame(), preact(), tailwindcss()],
  define: registryDefine,
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2022',
    cssCodeSplit: false,
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    rollupOptions: {
      output: {
        // Stable names: the shell embeds whatever is in dist/, and stable
        // names keep its asset table and the size benchmark easy to read.
        entryFileNames: 'assets/nolt.js',
        chunkFileNames: 'assets/[name].js',
        assetFileNames: 'assets/[name][extname]',
      },
    },
  },
  test: {
    include: ['**/*.test.ts', '**/*.test.tsx'],
    exclude: ['node_modules/**', 'dist/**', 'dist-e2e/**', 'e2e/**'],
    environment: 'node',
    setupFiles: ['./tools/vitest.setup.ts'],
  },
});

import { readFileSync } from 'node:fs';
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

export default defineConfig({
  plugins: [earlyThemeScript(), preact(), tailwindcss()],
  define: {
    __NOLT_REGISTRY_BASE__: JSON.stringify(registryBase || DEFAULT_REGISTRY_BASE),
  },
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

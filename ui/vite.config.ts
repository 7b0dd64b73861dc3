import { defineConfig } from 'vitest/config';
import preact from '@preact/preset-vite';
import tailwindcss from '@tailwindcss/vite';

// The registry site the fallbacks talk to is fixed at build time. Tests build
// a separate copy pointed at the local sample registry.
const DEFAULT_REGISTRY_BASE = 'https://registry.vorn.network';
const registryBase = (process.env.VITE_NOLT_REGISTRY_BASE ?? DEFAULT_REGISTRY_BASE).trim().replace(/\/+$/, '');

export default defineConfig({
  plugins: [preact(), tailwindcss()],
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

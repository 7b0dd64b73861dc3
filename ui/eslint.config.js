// Lint rules for the interface and the JavaScript test drivers. Formatting
// is Prettier's (see .prettierrc.json at the root); these rules look for
// mistakes only. scripts/lint runs both.
import { fileURLToPath } from 'node:url';
import js from '@eslint/js';
import globals from 'globals';
import { createNodeResolver, importX } from 'eslint-plugin-import-x';
import tseslint from 'typescript-eslint';

const UI_FOLDER = fileURLToPath(new URL('.', import.meta.url));

// The interface's layers, lowest first. A module may import from its own
// folder and from the layers below it; never from a layer above, nor from a
// neighbour in its own layer, so that each piece can be read (and tested)
// knowing only what lies beneath it.
const LAYERS = [
  // Talking to the shell, the types it answers with, and the bare helpers.
  ['bridge', 'lazy.ts'],
  // Shared Preact hooks; the theme.
  ['hooks', 'theme'],
  // Realm content in its native view: which hits show it, its history, the shell's reports.
  ['content'],
  // The window's state as plain functions: tabs, each tab's history, the footer's figures.
  ['state'],
  // The address field with its visit history and suggestions; the wallet; find in page.
  ['omnibox', 'wallet', 'find'],
  // What a tab shows.
  ['pages'],
  // The window frame that holds them all.
  ['chrome'],
  ['main.tsx'],
];

function layerZones(layers) {
  return layers.flatMap((layer, depth) => {
    const above = layers.slice(depth + 1).flat();
    return layer
      .map((part) => ({
        target: part,
        from: [...above, ...layer.filter((other) => other !== part)],
        message: `"${part}" may import only from its own folder and the layers below it (LAYERS in ui/eslint.config.js).`,
      }))
      .filter((zone) => zone.from.length > 0);
  });
}

export default tseslint.config(
  { ignores: ['**/node_modules/**', '**/dist/**', '**/dist-e2e/**', '**/e2e-out/**', 'build/**'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: 'module',
      globals: { ...globals.browser, ...globals.node },
    },
    rules: {
      // A variable is given its fallback before the `try` that may set it.
      'no-useless-assignment': 'off',
      // One `let` for a destructured pair where only some parts change.
      'prefer-const': ['error', { destructuring: 'all' }],
    },
  },
  {
    files: ['**/*.{ts,tsx}'],
    plugins: { 'import-x': importX },
    settings: {
      // Read TypeScript modules too when following imports for cycles.
      'import-x/extensions': ['.ts', '.tsx', '.js', '.mjs'],
      'import-x/parsers': { '@typescript-eslint/parser': ['.ts', '.tsx'] },
      'import-x/resolver-next': [createNodeResolver({ extensions: ['.ts', '.tsx', '.js', '.mjs'] })],
    },
    rules: {
      'import-x/no-restricted-paths': ['error', { basePath: UI_FOLDER, zones: layerZones(LAYERS) }],
      'import-x/no-cycle': ['error', { ignoreExternal: true }],
    },
  },
);

// Lint rules for the interface and the JavaScript test drivers. Formatting
// is Prettier's (see .prettierrc.json at the root); these rules look for
// mistakes only. scripts/lint runs both.
import js from '@eslint/js';
import globals from 'globals';
import tseslint from 'typescript-eslint';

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
);

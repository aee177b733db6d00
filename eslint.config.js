// Lint of the pages, the runtime stand-ins, the browser/app tests and the benchmark scripts: a small
// set of fault-catching rules. The layering of the page code (its floors, and the pure model folders
// free of React and the app shell) is checked from one table in .dependency-cruiser.mjs.
import js from '@eslint/js';
import { defineConfig } from 'eslint/config';
import reactHooks from 'eslint-plugin-react-hooks';
import tseslint from 'typescript-eslint';

export default defineConfig(
  {
    // Build output, installed packages, and the command contract generated from the native table.
    ignores: ['build*/**', 'node_modules/**', 'test-results/**', 'pages/ground/bridge/generated/**', '**/*.d.ts'],
  },
  {
    files: ['**/*.{ts,tsx}'],
    extends: [js.configs.recommended, ...tseslint.configs.recommended],
    plugins: { 'react-hooks': reactHooks },
    linterOptions: {
      reportUnusedDisableDirectives: 'error',
    },
    rules: {
      // Hooks run in the same order on every render: none after an early return or inside a condition.
      'react-hooks/rules-of-hooks': 'error',
      // A leading underscore marks a value left out on purpose (`const { id: _id, ...rest } = clip`).
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_', caughtErrorsIgnorePattern: '^_', ignoreRestSiblings: true }],
      // A variable that a closure reads before its one assignment stays `let`.
      'prefer-const': ['error', { ignoreReadBeforeAssign: true }],
    },
  },
);

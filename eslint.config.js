// Lint of the pages, the runtime stand-ins, the browser/app tests and the benchmark scripts.
// Besides a small set of fault-catching rules, it checks the layering of the page code:
//   - pure model code (any ui/model/, ops/ or history/ folder) imports no React and nothing of app/ui/;
//   - project/ui/model/ imports nothing of editing/ or preview/.
import js from '@eslint/js';
import { defineConfig } from 'eslint/config';
import tseslint from 'typescript-eslint';

const noReact = {
  regex: '^react(-dom)?(/.*)?$',
  message: 'Model, ops and history code stays free of React: move the React part to a component or hook.',
};
const noAppUi = {
  regex: '(^|/)app/ui(/|$)',
  message: 'Model, ops and history code does not depend on the app shell (app/ui/).',
};
const noEditingOrPreview = {
  regex: '(^|/)(editing|preview)/',
  message: 'The project model is the base layer: it imports nothing from editing/ or preview/.',
};

const modelFolders = ['**/ui/model/**/*.{ts,tsx}', '**/ops/**/*.{ts,tsx}', '**/history/**/*.{ts,tsx}'];

export default defineConfig(
  {
    // Build output, installed packages, and the command contract generated from the native table.
    ignores: ['build*/**', 'node_modules/**', 'test-results/**', 'app/ui/bridge/generated/**', '**/*.d.ts'],
  },
  {
    files: ['**/*.{ts,tsx}'],
    extends: [js.configs.recommended, ...tseslint.configs.recommended],
    linterOptions: {
      reportUnusedDisableDirectives: 'error',
    },
    rules: {
      // A leading underscore marks a value left out on purpose (`const { id: _id, ...rest } = clip`).
      '@typescript-eslint/no-unused-vars': [
        'error',
        { argsIgnorePattern: '^_', varsIgnorePattern: '^_', caughtErrorsIgnorePattern: '^_', ignoreRestSiblings: true },
      ],
      // A variable that a closure reads before its one assignment stays `let`.
      'prefer-const': ['error', { ignoreReadBeforeAssign: true }],
    },
  },
  {
    files: modelFolders,
    rules: {
      'no-restricted-imports': ['error', { patterns: [noReact, noAppUi] }],
    },
  },
  // A later block replaces the options of an earlier one, so the project model repeats the general ones.
  {
    files: ['project/ui/model/**/*.{ts,tsx}'],
    rules: {
      'no-restricted-imports': ['error', { patterns: [noReact, noAppUi, noEditingOrPreview] }],
    },
  },
);

import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));

// The pages are built into one folder that the native build embeds into the editor.
// KORVEL_PAGES_OUT lets the native build choose that folder inside its own build tree.
const outDir = process.env.KORVEL_PAGES_OUT ?? resolve(here, 'build/web');

export default defineConfig({
  root: resolve(here, 'pages'),
  base: './',
  plugins: [react()],
  build: {
    outDir,
    emptyOutDir: true,
    assetsInlineLimit: 0,
    rollupOptions: {
      input: {
        index: resolve(here, 'pages/index.html'),
      },
    },
  },
});

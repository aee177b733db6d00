import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import { resolve } from 'node:path';

// The pages are built into one folder that the native build embeds into the editor.
// KORVEL_PAGES_OUT lets the native build choose that folder inside its own build tree.
const outDir = process.env.KORVEL_PAGES_OUT ?? resolve(__dirname, 'build/web');

export default defineConfig({
  root: resolve(__dirname, 'pages'),
  base: './',
  plugins: [react()],
  build: {
    outDir,
    emptyOutDir: true,
    assetsInlineLimit: 0,
    rollupOptions: {
      input: {
        index: resolve(__dirname, 'pages/index.html'),
      },
    },
  },
});

import react from '@vitejs/plugin-react';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';

// Builds the overlays lab page (the monitor's overlays over an editor session, with stand-in
// pictures) into KORVEL_LAB_OUT, for the browser tests.
const outDir = process.env.KORVEL_LAB_OUT;
if (!outDir) throw new Error('KORVEL_LAB_OUT must name the output folder');

export default defineConfig({
  root: fileURLToPath(new URL('.', import.meta.url)),
  base: './',
  publicDir: false,
  logLevel: 'warn',
  plugins: [react()],
  build: { outDir, emptyOutDir: true, target: 'es2022', assetsInlineLimit: 0 },
});

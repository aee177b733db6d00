import react from '@vitejs/plugin-react';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';

// Builds the timeline lab page (the panel alone over an editor session) into KORVEL_LAB_OUT, for the
// browser tests and the panel benchmark. Production mode, as the pages are built.
const outDir = process.env.KORVEL_LAB_OUT;
if (!outDir) throw new Error('KORVEL_LAB_OUT must name the output folder');

export default defineConfig({
  root: fileURLToPath(new URL('lab', import.meta.url)),
  base: './',
  publicDir: false,
  logLevel: 'warn',
  plugins: [react()],
  build: { outDir, emptyOutDir: true, target: 'es2022', assetsInlineLimit: 0 },
});

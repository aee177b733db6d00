import { build, defineConfig, type Plugin } from 'vite';
import react from '@vitejs/plugin-react';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));

// The pages are built into one folder that the native build embeds into the editor.
// KORVEL_PAGES_OUT lets the native build choose that folder inside its own build tree.
const outDir = process.env.KORVEL_PAGES_OUT ?? resolve(here, 'build/web');

// The page bridge script the shell injects into every window: after the pages, the same build
// writes it as one self-contained function (page-bridge.js) beside them, so it is embedded too.
function pageBridgeScript(): Plugin {
  return {
    name: 'korvel-page-bridge-script',
    apply: 'build',
    async closeBundle() {
      await build({
        configFile: false,
        logLevel: 'warn',
        publicDir: false,
        build: {
          outDir,
          emptyOutDir: false,
          copyPublicDir: false,
          lib: {
            entry: resolve(here, 'app/ui/bridge/pageBridgeScript.ts'),
            formats: ['iife'],
            name: 'korvelPageBridge',
            fileName: () => 'page-bridge.js',
          },
        },
      });
    },
  };
}

export default defineConfig({
  root: resolve(here, 'pages'),
  base: './',
  plugins: [react(), pageBridgeScript()],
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

import { build, defineConfig, type Plugin } from 'vite';
import react from '@vitejs/plugin-react';
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { DEV_SERVER_PORT } from './runtime/scripts/service-routes.mjs';

const here = dirname(fileURLToPath(import.meta.url));

// The pages are built into one folder that the native build embeds into the editor.
// KORVEL_PAGES_OUT lets the native build choose that folder inside its own build tree.
const outDir = process.env.KORVEL_PAGES_OUT ?? resolve(here, 'build/web');

// Every source file the builds read, written as a depfile when the native build names one
// (KORVEL_PAGES_DEPFILE, for the output KORVEL_PAGES_STAMP), so the pages are rebuilt exactly when
// one of them changes.
const readSources = new Set<string>();

// A style sheet's @import lines name sheets that are no modules of their own, so they are followed here.
function addSource(path: string): void {
  if (readSources.has(path)) return;
  readSources.add(path);
  if (!path.endsWith('.css')) return;
  for (const [, imported] of readFileSync(path, 'utf8').matchAll(/^@import\s+'([^']+)';/gm)) addSource(resolve(dirname(path), imported));
}

function collectSources(): Plugin {
  return {
    name: 'korvel-collect-sources',
    apply: 'build',
    buildEnd() {
      for (const id of this.getModuleIds()) {
        const path = id.split('?')[0];
        if (path.startsWith(here) && !path.includes('/node_modules/')) addSource(path);
      }
    },
  };
}

function writeDepfile(): void {
  const depfile = process.env.KORVEL_PAGES_DEPFILE;
  const target = process.env.KORVEL_PAGES_STAMP;
  if (!depfile || !target) return;
  const escape = (path: string) => path.replace(/([ #\\])/g, '\\$1').replace(/\$/g, '$$$$');
  writeFileSync(depfile, `${escape(target)}: ${[...readSources].sort().map(escape).join(' \\\n  ')}\n`);
}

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
        plugins: [collectSources()],
        build: {
          outDir,
          emptyOutDir: false,
          copyPublicDir: false,
          lib: {
            entry: resolve(here, 'pages/ground/bridge/pageBridgeScript.ts'),
            formats: ['iife'],
            name: 'korvelPageBridge',
            fileName: () => 'page-bridge.js',
          },
        },
      });
      writeDepfile();
    },
  };
}

export default defineConfig({
  root: resolve(here, 'pages'),
  base: './',
  plugins: [react(), collectSources(), pageBridgeScript()],
  // The development server: the one page origin besides the editor's own that the local service accepts.
  server: { host: '127.0.0.1', port: DEV_SERVER_PORT, strictPort: true },
  // The pages use React's profiling build, so the panels' profilers report their render times to the
  // playback probe in the shipped editor too (the plain production build never calls them).
  resolve: {
    alias: [{ find: /^react-dom\/client$/, replacement: 'react-dom/profiling' }],
  },
  build: {
    outDir,
    emptyOutDir: true,
    assetsInlineLimit: 0,
    rollupOptions: {
      input: {
        index: resolve(here, 'pages/index.html'),
        'text-render': resolve(here, 'pages/text-render.html'),
        'text-studio': resolve(here, 'pages/text-studio.html'),
        'premiere-studio': resolve(here, 'pages/premiere-studio.html'),
      },
      // The editor page loads its style sheets in three files, in this order: the base sheet with
      // the shared module (the libraries), the titles sheet with the titles module, and the editor
      // sheet with the entry. A chunk's sheet is linked after the sheets of the chunks it imports,
      // and both modules are preloaded.
      output: {
        codeSplitting: {
          groups: [
            { name: 'shared', test: /node_modules[\\/]|pages[\\/]theme[\\/]base\.css$/, priority: 2 },
            // The studio window's own entry (its crash box, the standalone studio) and the card studio page
            // stay in those pages' chunks, so the editor page never runs them.
            {
              name: 'titles',
              test: /titles[\\/]ui[\\/](?!textStudio[\\/]standalone[\\/]|premiereStudio[\\/])|project[\\/]ui[\\/]model[\\/]text[\\/]|pages[\\/]theme[\\/]titles\.css$/,
              priority: 1,
            },
          ],
        },
      },
    },
  },
});

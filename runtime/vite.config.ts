import { defineConfig, type Plugin } from 'vite';
import { mkdirSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

// The export engine of the local render service stand-in: runtime/render/ and the page model modules
// it imports, bundled into one ES module for plain Node (scripts/generated/render-engine.mjs), which
// render-server.mjs loads on first use. Node's own modules stay imports.
//
// Run by the native build: `vite build --config runtime/vite.config.ts`. KORVEL_RENDER_ENGINE_DEPFILE
// names a depfile listing every source the bundle read, so the build reruns exactly when one changes.

const here = dirname(fileURLToPath(import.meta.url));
const checkout = resolve(here, '..');
const generated = resolve(here, 'scripts/generated');
const bundleName = 'render-engine.mjs';
// Several build folders may bundle at once: each writes into its own folder and moves the file into
// place in one rename, so the service never loads a half-written bundle.
const staging = join(generated, `.staging-${process.pid}`);

function depfile(): Plugin {
  const read = new Set<string>();
  return {
    name: 'korvel-render-engine-depfile',
    buildEnd() {
      for (const id of this.getModuleIds()) {
        const path = id.split('?')[0];
        if (path.startsWith(checkout) && !path.includes('/node_modules/')) read.add(path);
      }
    },
    closeBundle() {
      const file = process.env.KORVEL_RENDER_ENGINE_DEPFILE;
      if (!file) return;
      const escape = (path: string) => path.replace(/([ #\\])/g, '\\$1').replace(/\$/g, '$$$$');
      mkdirSync(dirname(file), { recursive: true });
      writeFileSync(file, `${escape(join(generated, bundleName))}: ${[...read].sort().map(escape).join(' \\\n  ')}\n`);
    },
  };
}

function moveIntoPlace(): Plugin {
  return {
    name: 'korvel-render-engine-move',
    writeBundle() {
      renameSync(join(staging, bundleName), join(generated, bundleName));
      rmSync(staging, { recursive: true, force: true });
    },
  };
}

export default defineConfig({
  root: checkout,
  publicDir: false,
  plugins: [depfile(), moveIntoPlace()],
  ssr: { target: 'node', noExternal: true },
  build: {
    ssr: resolve(here, 'render/index.ts'),
    outDir: staging,
    emptyOutDir: true,
    target: 'node20',
    minify: false,
    copyPublicDir: false,
    rolldownOptions: {
      output: { format: 'es', entryFileNames: bundleName, codeSplitting: false },
    },
  },
});

import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';

/**
 * The scene module `entry` (beside this file) bundled with the code it draws from into one classic
 * script for a blank page, as the pages are built; answers the script's text.
 */
export async function bundleScene(entry: string, name: string): Promise<string> {
  const out = mkdtempSync(join(tmpdir(), 'korvel-scene-'));
  try {
    await build({
      configFile: false,
      root: fileURLToPath(new URL('../..', import.meta.url)),
      publicDir: false,
      logLevel: 'warn',
      build: {
        outDir: out,
        emptyOutDir: true,
        target: 'es2022',
        lib: { entry: fileURLToPath(new URL(entry, import.meta.url)), name, formats: ['iife'], fileName: () => 'scene.js' },
      },
    });
    return readFileSync(join(out, 'scene.js'), 'utf8');
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
}

// Browser-test harness: serves the built pages from a small static server on the loopback address
// and opens them in Debian's Chromium through playwright-core, with a fresh profile each time.
import { mkdtempSync, readFileSync, rmSync, statSync, createReadStream, existsSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { extname, join, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, type BrowserContext } from 'playwright-core';
import { ONBOARDING_DONE_KEY } from '../../update/ui/model/onboardingState.ts';

export const CHROMIUM = process.env.KORVEL_CHROMIUM ?? '/usr/bin/chromium';

// The flags every browser test starts Chromium with (headless comes from the launch option).
export const CHROMIUM_FLAGS = ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'];

// The folder the native build puts the built pages in.
export function pagesDir(): string {
  const build = process.env.KORVEL_BUILD_DIR ?? fileURLToPath(new URL('../../build', import.meta.url));
  const dir = join(build, 'web');
  if (!existsSync(join(dir, 'index.html'))) {
    throw new Error(`built pages not found in ${dir}; build first (make build)`);
  }
  return dir;
}

const CONTENT_TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.json': 'application/json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.mp4': 'video/mp4',
};

export interface StaticServer {
  origin: string;
  close(): Promise<void>;
}

// Serves the files below `root` read-only the way the editor's page scheme maps paths: the path,
// the path + ".html", the path + "/index.html", and otherwise the editor page.
export async function serveStatic(root: string): Promise<StaticServer> {
  const base = resolve(root);
  const fileSize = (file: string): number => {
    try {
      return file.startsWith(base + sep) && statSync(file).isFile() ? statSync(file).size : -1;
    } catch {
      return -1;
    }
  };
  const server = http.createServer((req, res) => {
    const pathname = decodeURIComponent(new URL(req.url ?? '/', 'http://127.0.0.1').pathname).replace(/\/$/, '');
    const candidates = pathname === '' ? [] : [pathname, `${pathname}.html`, `${pathname}/index.html`];
    candidates.push('/index.html');
    const file = candidates.map((c) => resolve(base, '.' + c)).find((f) => fileSize(f) >= 0);
    if (!file) {
      res.writeHead(404, { 'Content-Type': 'text/plain' });
      res.end('not found');
      return;
    }
    res.writeHead(200, {
      'Content-Type': CONTENT_TYPES[extname(file)] ?? 'application/octet-stream',
      'Content-Length': fileSize(file),
    });
    createReadStream(file).pipe(res);
  });
  await new Promise<void>((ready) => server.listen(0, '127.0.0.1', ready));
  const { port } = server.address() as AddressInfo;
  return {
    origin: `http://127.0.0.1:${port}`,
    close: () => new Promise((done) => server.close(() => done())),
  };
}

export interface Browser {
  context: BrowserContext;
  close(): Promise<void>;
}

export interface BrowserOptions {
  // A first start: the editor's welcome opens by itself on an empty project. Otherwise every page
  // starts with the welcome already done, so that it covers nothing a test works with.
  readonly firstStart?: boolean;
  // WebGL on Mesa's OpenGL (llvmpipe without a graphics card), as WebKitGTK draws, instead of the
  // browser's own software renderer: for benchmarks of the GPU drawings.
  readonly mesaGl?: boolean;
}

// Chromium's GL through ANGLE on the system's EGL, which is Mesa's.
const MESA_GL_FLAGS = ['--use-gl=angle', '--use-angle=gl-egl', '--ignore-gpu-blocklist'];

// The local service's secret the browser tests give their pages (outside the desktop shell a page
// receives it as a global from whoever serves it); `answerLocalService` answers only requests that
// carry it.
export const BROWSER_SERVICE_TOKEN = 'browser-test-secret-0123456789abcdefghij';

/**
 * The font configuration the editor and glyphhost give their web views: the system's, with the
 * aliases of the font names titles use (platform/text/fonts/korvel-fonts.conf) after it.
 */
export function processFontConfigText(systemConfig = '/etc/fonts/fonts.conf'): string {
  const aliases = readFileSync(fileURLToPath(new URL('../../platform/text/fonts/korvel-fonts.conf', import.meta.url)), 'utf8');
  const open = aliases.indexOf('<fontconfig>');
  const close = aliases.lastIndexOf('</fontconfig>');
  const rules = open >= 0 && close > open ? aliases.slice(open + '<fontconfig>'.length, close) : '';
  const escaped = systemConfig.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  return `<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n<fontconfig>\n  <include ignore_missing="yes">${escaped}</include>\n${rules}</fontconfig>\n`;
}

// Starts Chromium headless with a fresh profile folder that is removed again on close, with the
// editor's font configuration, so titles find the same fonts as in the editor and in text cards.
export async function launchBrowser(options: BrowserOptions = {}): Promise<Browser> {
  const profile = mkdtempSync(join(tmpdir(), 'korvel-chromium-'));
  const fonts = join(profile, 'fonts.conf');
  writeFileSync(fonts, processFontConfigText());
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: options.mesaGl ? [...CHROMIUM_FLAGS.filter((flag) => flag !== '--disable-gpu'), ...MESA_GL_FLAGS] : CHROMIUM_FLAGS,
    env: { ...process.env, FONTCONFIG_FILE: fonts },
  });
  await context.addInitScript((token) => {
    (window as { __KORVEL_SERVICE_TOKEN__?: string }).__KORVEL_SERVICE_TOKEN__ = token;
  }, BROWSER_SERVICE_TOKEN);
  if (!options.firstStart) {
    await context.addInitScript((key) => {
      try {
        localStorage.setItem(key, '1');
      } catch {
        // Pages without storage (blank pages) have no welcome either.
      }
    }, ONBOARDING_DONE_KEY);
  }
  return {
    context,
    close: async () => {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

export interface ServiceCall {
  readonly path: string;
  readonly body: unknown;
}

// Stands in for the local render service the pages report to: every request to its address that
// carries the pages' secret is answered with an empty JSON object (with the headers a cross-origin
// page needs) and recorded; one without it is answered 401, as the service does.
export async function answerLocalService(context: BrowserContext, origin = 'http://127.0.0.1:5174'): Promise<ServiceCall[]> {
  const calls: ServiceCall[] = [];
  await context.route(`${origin}/**`, async (route) => {
    const request = route.request();
    const headers = {
      'Access-Control-Allow-Origin': '*',
      'Access-Control-Allow-Headers': '*',
      'Access-Control-Allow-Methods': 'GET, POST, OPTIONS',
    };
    if (request.method() === 'OPTIONS') return route.fulfill({ status: 204, headers });
    const presented = (await request.headerValue('authorization')) ?? `Bearer ${new URL(request.url()).searchParams.get('token') ?? ''}`;
    if (presented !== `Bearer ${BROWSER_SERVICE_TOKEN}`) {
      return route.fulfill({ status: 401, headers, contentType: 'application/json', body: '{"error":"missing or wrong service token"}' });
    }
    let body: unknown;
    try {
      body = request.postDataJSON() as unknown;
    } catch {
      body = request.postData();
    }
    calls.push({ path: new URL(request.url()).pathname, body });
    return route.fulfill({ status: 200, headers, contentType: 'application/json', body: '{}' });
  });
  return calls;
}

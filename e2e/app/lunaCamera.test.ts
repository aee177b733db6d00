import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, readlinkSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { editorTest, screenshot, waitInPage } from './editorTest';
import { grabScreenArea, meanDifference } from './screenGrab';
import { clickShown, realPointer, writeHarbourProject } from './timelinePage';
import { inPage, type EditorSession } from './webdriver.mjs';

// Camera import in the real window: a stand-in Luna Ultra answers at 192.168.42.1 inside this
// run's private network namespace. 素材庫 › "Luna 相機" › 檢查連線, 讀取相機素材 (cards with
// thumbnails), Space plays a clip's LRV, two ticked media are imported into the project's
// media/luna-camera folder and the bin; then a camera card as a USB folder, the same way.

const app = editorTest('korvel-luna-');
const CAMERA_ADDRESS = '192.168.42.1';
const STANDIN = resolve('runtime/scripts/luna-camera/luna-camera-standin.cjs');

/** Whether this process has a network of its own: another namespace than init's, or only a loopback. */
function privateNetwork(): boolean {
  try {
    return readlinkSync('/proc/self/ns/net') !== readlinkSync('/proc/1/ns/net');
  } catch {
    // Init's namespace may be unreadable from inside one; a private namespace has nothing but "lo".
    const interfaces = readFileSync('/proc/self/net/dev', 'utf8')
      .split('\n')
      .slice(2)
      .filter((line) => line.includes(':'));
    return interfaces.every((line) => line.split(':')[0].trim() === 'lo');
  }
}

/** Why the camera cannot be put on this machine's network, or '' when it can. */
function namespaceProblem(): string {
  if (!privateNetwork()) return 'not in a private network namespace (run the app tests under `unshare -n`)';
  spawnSync('ip', ['link', 'set', 'lo', 'up']);
  const added = spawnSync('ip', ['addr', 'add', `${CAMERA_ADDRESS}/32`, 'dev', 'lo']);
  const text = added.stderr?.toString() ?? '';
  if (added.status !== 0 && !text.includes('File exists')) return `the camera address cannot be added: ${text.trim()}`;
  return '';
}

const problem = namespaceProblem();
if (problem) console.warn(`Luna camera app test skipped: ${problem}`);

let camera: ChildProcess | undefined;

beforeAll(async () => {
  if (problem) return;
  const card = join(app.box.home, 'LunaCard');
  camera = spawn('node', [STANDIN, '--card', card, '--address', CAMERA_ADDRESS], { stdio: ['pipe', 'pipe', 'inherit'] });
  await new Promise<void>((ready, fail) => {
    camera!.stdout!.on('data', (chunk: Buffer) => chunk.toString().includes('ready') && ready());
    camera!.on('exit', (code) => fail(new Error(`the stand-in camera ended (${code})`)));
  });
}, 120_000);

afterAll(() => {
  camera?.kill();
});

async function openPanel(editor: EditorSession, move: (x: number, y: number) => void) {
  await clickShown(app, editor, move, '.media-bin-header button', 'Luna 相機');
  expect(await waitInPage<boolean>(editor, `return document.querySelector('.luna-panel') !== null;`)).toBe(true);
}

async function cardsWithThumbnails(editor: EditorSession, count: number): Promise<string[]> {
  const loaded = await waitInPage<boolean>(
    editor,
    `const cards = [...document.querySelectorAll('.luna-card')];
     return cards.length >= args[0] && cards.every((card) => { const img = card.querySelector('.luna-thumbnail img'); return img && img.complete && img.naturalWidth > 0; });`,
    [count],
    60_000,
  );
  expect(loaded).toBe(true);
  return inPage<string[]>(editor, `return [...document.querySelectorAll('.luna-card .luna-card-name')].map((el) => el.textContent);`);
}

/** The screen area of a page element (the page's offset on screen comes from a real pointer move). */
async function screenArea(editor: EditorSession, selector: string) {
  const box = await inPage<{ x: number; y: number; width: number; height: number; ox: number; oy: number }>(
    editor,
    `const r = document.querySelector(args[0]).getBoundingClientRect(); const o = window.__pageOffset;
     return { x: r.left, y: r.top, width: r.width, height: r.height, ox: o.x, oy: o.y };`,
    [selector],
  );
  return { x: Math.round(box.x + box.ox), y: Math.round(box.y + box.oy), width: Math.round(box.width), height: Math.round(box.height) };
}

async function importTicked(editor: EditorSession, move: (x: number, y: number) => void, names: string[]) {
  for (const name of names) await clickShown(app, editor, move, `.luna-card input[aria-label="選擇 ${name}"]`);
  await clickShown(app, editor, move, '.luna-footer button.primary', `匯入到選擇位置（${names.length}）`);
  const done = await waitInPage<string>(
    editor,
    `const p = document.querySelector('.luna-progress'); return p && p.textContent.startsWith('已從') ? p.textContent : '';`,
    [],
    60_000,
  );
  expect(done).toContain(`匯入 ${names.length} 個素材`);
  const error = await inPage<string>(editor, `return document.querySelector('.luna-status .luna-error')?.textContent ?? '';`);
  expect(error).toBe('');
}

it.skipIf(problem !== '')(
  'imports camera media over the Wi‑Fi and from a USB folder into the project and the bin',
  async () => {
    const projectPath = writeHarbourProject(app.box.home, 'luna', 'project_luna');
    const editor = await app.launch([projectPath]);
    expect(await waitInPage<boolean>(editor, `return document.querySelector('.media-bin .asset-card[data-asset-id="asset_harbour"]') !== null;`)).toBe(true);
    const move = await realPointer(app, editor);
    await openPanel(editor, move);

    await clickShown(app, editor, move, '.luna-footer button', '檢查連線');
    expect(
      await waitInPage<string>(editor, `const s = document.querySelector('.luna-status strong')?.textContent ?? ''; return s.includes('已連接') ? s : '';`),
    ).toContain('已連接');
    await clickShown(app, editor, move, '.luna-toolbar button', '讀取相機素材');
    const names = await cardsWithThumbnails(editor, 4);
    expect(names).toContain('VID_20240131_153045_0001.MP4');
    await screenshot(editor, 'luna-camera-cards.png');

    // Space on the focused card plays its LRV through the quick look: two looks at the screen differ.
    await clickShown(app, editor, move, '.luna-card-preview[aria-label="選取預覽 VID_20240131_153045_0001.MP4"]');
    app.xdotool('key', 'space');
    expect(
      await waitInPage<boolean>(editor, `const v = document.querySelector('.luna-quicklook video'); return Boolean(v && v.currentTime > 0.2 && !v.paused);`, [], 30_000),
    ).toBe(true);
    const stage = await screenArea(editor, '.luna-tumble-view');
    const first = grabScreenArea(app.box.env, stage, 'luna-quicklook-1.png');
    await new Promise((done) => setTimeout(done, 600));
    const second = grabScreenArea(app.box.env, stage, 'luna-quicklook-2.png');
    expect(meanDifference(first, second)).toBeGreaterThan(0.5);
    app.xdotool('key', 'space');
    expect(await waitInPage<boolean>(editor, `return document.querySelector('.luna-quicklook') === null;`)).toBe(true);

    const destination = await inPage<string>(editor, `return document.querySelector('.luna-destination-line').title;`);
    expect(destination.endsWith('/media/luna-camera')).toBe(true);
    await importTicked(editor, move, ['VID_20240131_153045_0001.MP4', 'IMG_20240131_153045_0001.JPG']);
    expect(readdirSync(destination).sort()).toEqual(['IMG_20240131_153045_0001.JPG', 'VID_20240131_153045_0001.MP4']);
    expect(
      await waitInPage<boolean>(
        editor,
        `const names = [...document.querySelectorAll('.media-bin .asset-card .asset-name')].map((el) => el.textContent);
       return names.some((n) => n.includes('VID_20240131_153045_0001')) && names.some((n) => n.includes('IMG_20240131_153045_0001'));`,
      ),
    ).toBe(true);
    await screenshot(editor, 'luna-camera-imported.png');

    // The same card as a USB folder (the folder the panel remembers from an earlier scan).
    const usb = join(app.box.home, 'LunaCard', 'sdcard');
    expect(existsSync(usb)).toBe(true);
    await clickShown(app, editor, move, '.luna-close');
    await inPage(editor, `localStorage.setItem('korvel.luna.lastUsbSource', args[0]); return true;`, [usb]);
    await openPanel(editor, move);
    await clickShown(app, editor, move, '.luna-panel [role="tab"]', 'USB 磁碟');
    await clickShown(app, editor, move, '.luna-toolbar button', '重新掃描 USB');
    const usbNames = await cardsWithThumbnails(editor, 2);
    expect(usbNames).toEqual(['VID_20240202_120000_0003.MP4', 'IMG_20240202_120000_0003.JPG']);
    await importTicked(editor, move, ['VID_20240202_120000_0003.MP4']);
    expect(readdirSync(destination)).toContain('VID_20240202_120000_0003.MP4');
  },
  240_000,
);

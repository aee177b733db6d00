// The object library's folder: text cards, stickers and sounds shared by every project.
//
// Layout: <root>/<pack>/<id>.object.json describes one object (type, name, description, category,
// tags, defaults, media, and its files named relative to the pack folder); the files lie beside it
// (<id>.png, <id>.wav, <id>.card.json for a text card's template). Pack folders whose names start
// with "_" or "." are not packs: "_trash" keeps what the user deleted. Two packs belong to the user:
// "my-cards" (我的字卡) takes saved text cards, "my-sounds" (我的音效) imported sounds.
//
// A library folder that does not exist yet is made with a small pack of built-in objects, drawn
// here (a sticker picture, a text card and a short chime), so the editor's panel starts with
// something to show.

import { randomBytes } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

export const LIBRARY_FOLDER = path.join('object-library', 'library');
export const MY_CARDS_PACK = 'my-cards';
export const MY_SOUNDS_PACK = 'my-sounds';
export const BUILTIN_PACK = 'korvel-basic';
export const TRASH_FOLDER = '_trash';
/** Packs whose objects the user may delete. */
export const USER_PACKS = Object.freeze([MY_CARDS_PACK, MY_SOUNDS_PACK]);
export const SIDECAR_SUFFIX = '.object.json';
export const OBJECT_TYPES = Object.freeze(['textCard', 'sticker', 'sound']);

const isRecord = (value) => typeof value === 'object' && value !== null && !Array.isArray(value);
const text = (value) => (typeof value === 'string' ? value : '');
const finite = (value) => typeof value === 'number' && Number.isFinite(value);

/** A name that may stand for a pack or an object id: letters, digits, "_", "-", ".", not starting with "." or "_". */
export function isPlainName(name) {
  return typeof name === 'string' && /^[A-Za-z0-9][A-Za-z0-9_.-]{0,119}$/.test(name) && !name.includes('..');
}

export function newObjectId(prefix) {
  return `${prefix}_${Date.now().toString(36)}_${randomBytes(4).toString('hex')}`;
}

function numbersOf(stored, keys) {
  if (!isRecord(stored)) return undefined;
  const result = {};
  for (const key of keys) if (finite(stored[key])) result[key] = stored[key];
  if (typeof stored.loop === 'boolean' && keys.includes('loop')) result.loop = stored.loop;
  return Object.keys(result).length > 0 ? result : undefined;
}

// A file named by a sidecar: a plain name inside the pack folder, else nothing.
function packFile(pack, name) {
  return typeof name === 'string' && isPlainName(name) ? `${pack}/${name}` : undefined;
}

/** The index entry of one sidecar; nothing when it does not describe an object of a known type with a main file. */
export function objectEntry(pack, id, sidecar) {
  if (!isRecord(sidecar) || !OBJECT_TYPES.includes(sidecar.type)) return undefined;
  const main = packFile(pack, sidecar.main);
  if (!main) return undefined;
  const sound = packFile(pack, sidecar.sound);
  const thumb = packFile(pack, sidecar.thumb);
  const preview = packFile(pack, sidecar.preview);
  const defaults = numbersOf(sidecar.defaults, ['durationSeconds', 'scale', 'xPercent', 'yPercent']);
  const media = numbersOf(sidecar.media, ['width', 'height', 'durationSeconds', 'loop']);
  return {
    key: `${pack}/${id}`,
    version: Number.isInteger(sidecar.version) && sidecar.version > 0 ? sidecar.version : 1,
    type: sidecar.type,
    id,
    pack,
    name: text(sidecar.name) || id,
    description: text(sidecar.description),
    category: text(sidecar.category),
    tags: Array.isArray(sidecar.tags) ? sidecar.tags.filter((tag) => typeof tag === 'string') : [],
    files: { main, ...(sound ? { sound } : {}) },
    ...(thumb ? { thumb } : {}),
    ...(preview ? { preview } : {}),
    ...(defaults ? { defaults } : {}),
    ...(media ? { media } : {}),
  };
}

/** Every object of the library, packs and objects in name order; unreadable sidecars are skipped (and logged). */
export function readLibraryObjects(root, log = () => {}) {
  const objects = [];
  const packs = fs.readdirSync(root, { withFileTypes: true }).filter((entry) => entry.isDirectory() && isPlainName(entry.name));
  for (const pack of packs.map((entry) => entry.name).sort()) {
    const folder = path.join(root, pack);
    const sidecars = fs
      .readdirSync(folder)
      .filter((name) => name.endsWith(SIDECAR_SUFFIX))
      .sort();
    for (const name of sidecars) {
      const id = name.slice(0, -SIDECAR_SUFFIX.length);
      if (!isPlainName(id)) continue;
      let sidecar;
      try {
        sidecar = JSON.parse(fs.readFileSync(path.join(folder, name), 'utf8'));
      } catch (error) {
        log(`object library: skipped ${pack}/${name} (${error.message})`);
        continue;
      }
      const entry = objectEntry(pack, id, sidecar);
      if (entry) objects.push(entry);
      else log(`object library: skipped ${pack}/${name} (not an object description)`);
    }
  }
  return objects;
}

/**
 * The canonical path of a library file named relative to the root, or a reason it is refused: an
 * empty, absolute or backslashed path, one with "." or ".." segments, or one that leads (through
 * links too) outside the root.
 */
export function libraryFilePath(root, relative) {
  if (typeof relative !== 'string' || relative === '') return { error: 'a library file path is needed', status: 400 };
  if (relative.includes('\0') || relative.includes('\\') || path.isAbsolute(relative)) return { error: `not a library path: ${relative}`, status: 400 };
  if (relative.split('/').some((segment) => segment === '' || segment === '.' || segment === '..')) return { error: `not a library path: ${relative}`, status: 400 };
  let canonicalRoot;
  let canonical;
  try {
    canonicalRoot = fs.realpathSync(root);
    canonical = fs.realpathSync(path.join(root, relative));
  } catch {
    return { error: `no such library file: ${relative}`, status: 404 };
  }
  if (!canonical.startsWith(canonicalRoot + path.sep)) return { error: `not a library path: ${relative}`, status: 403 };
  if (!fs.statSync(canonical).isFile()) return { error: `not a library file: ${relative}`, status: 400 };
  return { file: canonical };
}

function flushFolder(dir) {
  const fd = fs.openSync(dir, fs.constants.O_RDONLY | fs.constants.O_DIRECTORY);
  try {
    fs.fsyncSync(fd);
  } finally {
    fs.closeSync(fd);
  }
}

/**
 * Writes a file crash-safely: a private sibling, flushed, renamed over the name, the folder flushed;
 * a reader never sees half of it.
 */
export function writeFileAtomically(file, text) {
  const dir = path.dirname(file);
  fs.mkdirSync(dir, { recursive: true });
  const temporary = path.join(dir, `.${path.basename(file)}.${process.pid}.${randomBytes(6).toString('hex')}`);
  const fd = fs.openSync(temporary, fs.constants.O_WRONLY | fs.constants.O_CREAT | fs.constants.O_EXCL | fs.constants.O_NOFOLLOW, 0o600);
  try {
    try {
      fs.writeFileSync(fd, text);
      fs.fsyncSync(fd);
    } finally {
      fs.closeSync(fd);
    }
    fs.renameSync(temporary, file);
  } catch (error) {
    fs.rmSync(temporary, { force: true });
    throw error;
  }
  flushFolder(dir);
}

export function writeSidecar(root, pack, id, sidecar) {
  writeFileAtomically(path.join(root, pack, `${id}${SIDECAR_SUFFIX}`), `${JSON.stringify(sidecar, null, 2)}\n`);
}

/**
 * Moves an object of a user pack into <root>/_trash/<pack>/, its sidecar and every file it names,
 * each under a name stamped with the time; answers the files moved. Throws {status, message} errors.
 */
export function trashObject(root, pack, id, now = new Date()) {
  const folder = path.join(root, pack);
  const sidecarPath = path.join(folder, `${id}${SIDECAR_SUFFIX}`);
  let sidecar;
  try {
    sidecar = JSON.parse(fs.readFileSync(sidecarPath, 'utf8'));
  } catch {
    throw Object.assign(new Error(`找不到這個物件：${pack}/${id}`), { status: 404 });
  }
  const trash = path.join(root, TRASH_FOLDER, pack);
  fs.mkdirSync(trash, { recursive: true });
  const stamp = now.toISOString().replace(/[:.]/g, '-');
  const named = isRecord(sidecar) ? [sidecar.main, sidecar.sound, sidecar.thumb, sidecar.preview].filter(isPlainName) : [];
  const moved = [];
  for (const name of [...new Set(named)]) {
    const from = path.join(folder, name);
    if (!fs.existsSync(from)) continue;
    fs.renameSync(from, path.join(trash, `${stamp}_${name}`));
    moved.push(name);
  }
  fs.renameSync(sidecarPath, path.join(trash, `${stamp}_${id}${SIDECAR_SUFFIX}`));
  return moved;
}

/**
 * Seconds of sound in a WAV file, read from its header: `head` holds the file's first bytes and
 * `size` is the whole file's length (the data chunk may be cut short). Nothing when the header does
 * not say.
 */
export function wavDurationSeconds(head, size = head.length) {
  if (head.length < 12 || head.toString('ascii', 0, 4) !== 'RIFF' || head.toString('ascii', 8, 12) !== 'WAVE') return undefined;
  let byteRate;
  for (let at = 12; at + 8 <= head.length;) {
    const id = head.toString('ascii', at, at + 4);
    const chunk = head.readUInt32LE(at + 4);
    if (id === 'fmt ' && at + 20 <= head.length) byteRate = head.readUInt32LE(at + 16);
    if (id === 'data') return byteRate ? Math.round((Math.min(chunk, size - at - 8) / byteRate) * 1000) / 1000 : undefined;
    at += 8 + chunk + (chunk % 2);
  }
  return undefined;
}

// --- Built-in objects, drawn here ---

/** A PNG file of RGBA pixels (8 bits a channel, rows top to bottom). */
export function encodePng(width, height, rgba) {
  const chunk = (type, data) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(data.length, 0);
    head.write(type, 4, 'ascii');
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(zlib.crc32(Buffer.concat([head.subarray(4), data])) >>> 0, 0);
    return Buffer.concat([head, data, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;
  header[9] = 6;
  const rows = Buffer.alloc((width * 4 + 1) * height);
  for (let y = 0; y < height; y += 1) rgba.copy(rows, y * (width * 4 + 1) + 1, y * width * 4, (y + 1) * width * 4);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(rows)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

// A five-pointed gold star with a dark outline, anti-aliased by 4×4 samples a pixel.
function starPixels(size) {
  const points = [];
  for (let i = 0; i < 10; i += 1) {
    const angle = -Math.PI / 2 + (i * Math.PI) / 5;
    const radius = (i % 2 === 0 ? 0.47 : 0.2) * size;
    points.push([size / 2 + radius * Math.cos(angle), size / 2 + radius * Math.sin(angle)]);
  }
  const inside = (x, y) => {
    let hit = false;
    for (let i = 0, j = points.length - 1; i < points.length; j = i, i += 1) {
      const [xi, yi] = points[i];
      const [xj, yj] = points[j];
      if (yi > y !== yj > y && x < ((xj - xi) * (y - yi)) / (yj - yi) + xi) hit = !hit;
    }
    return hit;
  };
  const pixels = Buffer.alloc(size * size * 4);
  for (let y = 0; y < size; y += 1) {
    for (let x = 0; x < size; x += 1) {
      let covered = 0;
      for (let sy = 0; sy < 4; sy += 1) for (let sx = 0; sx < 4; sx += 1) if (inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4)) covered += 1;
      const at = (y * size + x) * 4;
      const light = 1 - y / size / 2;
      pixels[at] = Math.round(255 * light);
      pixels[at + 1] = Math.round(200 * light);
      pixels[at + 2] = 40;
      pixels[at + 3] = Math.round((covered / 16) * 255);
    }
  }
  return pixels;
}

/** A mono 16-bit PCM WAV of a decaying two-tone chime. */
export function chimeWav(seconds = 0.6, rate = 22050) {
  const count = Math.round(seconds * rate);
  const data = Buffer.alloc(count * 2);
  for (let i = 0; i < count; i += 1) {
    const t = i / rate;
    const value = Math.exp(-5 * t) * (0.5 * Math.sin(2 * Math.PI * 880 * t) + 0.3 * Math.sin(2 * Math.PI * 1320 * t));
    data.writeInt16LE(Math.round(value * 32767 * 0.8), i * 2);
  }
  const header = Buffer.alloc(44);
  header.write('RIFF', 0, 'ascii');
  header.writeUInt32LE(36 + data.length, 4);
  header.write('WAVEfmt ', 8, 'ascii');
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);
  header.writeUInt16LE(1, 22);
  header.writeUInt32LE(rate, 24);
  header.writeUInt32LE(rate * 2, 28);
  header.writeUInt16LE(2, 32);
  header.writeUInt16LE(16, 34);
  header.write('data', 36, 'ascii');
  header.writeUInt32LE(data.length, 40);
  return Buffer.concat([header, data]);
}

const STAR_SIZE = 128;

const TITLE_CARD = {
  authorFps: 30,
  designCanvas: { width: 1920, height: 1080 },
  sampleText: '柯維迅裁',
  durationSeconds: 3,
  clip: {
    text: '柯維迅裁',
    textStyle: {
      fontSize: 120,
      fontWeight: 800,
      color: '#ffffff',
      strokes: [{ id: 'outline', enabled: true, width: 6, color: '#1f2937' }],
      xPercent: 50,
      yPercent: 80,
    },
  },
};

/** Makes the library folder with its user packs and the built-in pack, unless it exists already. */
export function ensureLibraryFolder(root, log = () => {}) {
  if (fs.existsSync(root)) return false;
  const builtin = path.join(root, BUILTIN_PACK);
  fs.mkdirSync(builtin, { recursive: true });
  for (const pack of USER_PACKS) fs.mkdirSync(path.join(root, pack), { recursive: true });
  writeFileAtomically(path.join(builtin, 'gold-star.png'), encodePng(STAR_SIZE, STAR_SIZE, starPixels(STAR_SIZE)));
  writeSidecar(root, BUILTIN_PACK, 'gold-star', {
    type: 'sticker',
    name: '金色星星',
    description: '亮點、重點標示',
    category: '裝飾',
    tags: ['星星', '重點'],
    main: 'gold-star.png',
    thumb: 'gold-star.png',
    media: { width: STAR_SIZE, height: STAR_SIZE },
    defaults: { scale: 0.2, xPercent: 80, yPercent: 25, durationSeconds: 3 },
  });
  writeFileAtomically(path.join(builtin, 'title-card.card.json'), `${JSON.stringify(TITLE_CARD, null, 2)}\n`);
  writeSidecar(root, BUILTIN_PACK, 'title-card', {
    type: 'textCard',
    name: '白字黑框標題',
    description: '畫面下方的粗體標題',
    category: '標題',
    tags: ['標題', '白字'],
    main: 'title-card.card.json',
  });
  const chime = chimeWav();
  writeFileAtomically(path.join(builtin, 'chime.wav'), chime);
  writeSidecar(root, BUILTIN_PACK, 'chime', {
    type: 'sound',
    name: '叮咚',
    description: '明亮的提示音',
    category: '提示',
    tags: ['提示', '轉場'],
    main: 'chime.wav',
    media: { durationSeconds: wavDurationSeconds(chime) },
  });
  log(`object library: made ${root} with the built-in pack ${BUILTIN_PACK}`);
  return true;
}

// The object library of the local render service. For now it keeps one thing: the user's own
// text style presets ("我的樣式"), one list shared by every project and page that edits one.
//
// The list lives in one JSON file under the service's data folder, written crash-safely (a private
// sibling, flushed, renamed over the name, the folder flushed). A replacement is checked before
// anything is written: a body that is too large or of the wrong shape is refused and the stored list
// stays as it was. A stored file that cannot be read any more is kept aside under a new name when
// the next list is stored, never overwritten.

import { randomBytes } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { SERVICE_ROUTES } from './service-routes.mjs';

/** The file of the user's text styles, inside the library folder of the service's data folder. */
export const TEXT_STYLES_FILE = path.join('object-library', 'text-styles.json');

/** Largest replacement body read (a preset carries its style and a small thumbnail). */
export const TEXT_STYLES_BODY_LIMIT_BYTES = 8 * 1024 * 1024;
/** Most presets one list may hold. */
export const TEXT_STYLES_MAX_COUNT = 2000;
/** Longest preset id accepted. */
export const PRESET_ID_MAX_LENGTH = 200;

const isRecord = (value) => typeof value === 'object' && value !== null && !Array.isArray(value);

/**
 * The reason a replacement body cannot be stored, or undefined when it can: an object whose
 * `styles` is a list of at most TEXT_STYLES_MAX_COUNT text style presets, each with its own
 * non-empty `presetId`.
 */
export function textStylesProblem(body) {
  if (!isRecord(body) || !Array.isArray(body.styles)) return 'a text style list needs {"styles": [...]}';
  if (body.styles.length > TEXT_STYLES_MAX_COUNT) return `a text style list holds at most ${TEXT_STYLES_MAX_COUNT} presets`;
  const seen = new Set();
  for (const [index, style] of body.styles.entries()) {
    if (!isRecord(style)) return `styles[${index}] is not a preset object`;
    const id = style.presetId;
    if (typeof id !== 'string' || id.trim() === '' || id.length > PRESET_ID_MAX_LENGTH) {
      return `styles[${index}] needs a presetId of 1 to ${PRESET_ID_MAX_LENGTH} characters`;
    }
    if (style.presetType !== 'textStyle') return `styles[${index}] is not a text style preset`;
    if (seen.has(id)) return `styles[${index}] repeats the presetId ${id}`;
    seen.add(id);
  }
  return undefined;
}

function flushFolder(dir) {
  const fd = fs.openSync(dir, fs.constants.O_RDONLY | fs.constants.O_DIRECTORY);
  try {
    fs.fsyncSync(fd);
  } finally {
    fs.closeSync(fd);
  }
}

function writeFileSafely(file, text) {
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

// The stored list: `missing` before any list was stored, `unreadable` for a file that no longer
// holds one (cut short, edited by hand), else the list.
function readStoredStyles(file) {
  let text;
  try {
    text = fs.readFileSync(file, 'utf8');
  } catch (error) {
    if (error.code === 'ENOENT') return { state: 'missing' };
    return { state: 'unreadable', reason: error.message };
  }
  try {
    const stored = JSON.parse(text);
    if (isRecord(stored) && Array.isArray(stored.styles)) return { state: 'stored', styles: stored.styles };
    return { state: 'unreadable', reason: 'no styles list' };
  } catch (error) {
    return { state: 'unreadable', reason: error.message };
  }
}

export function objectLibraryEndpoints({ HttpError, dataRoot, log = () => {} }) {
  const file = path.join(dataRoot, TEXT_STYLES_FILE);

  return [
    {
      method: 'GET',
      path: SERVICE_ROUTES.objectLibraryTextStyles,
      handle: () => {
        const stored = readStoredStyles(file);
        if (stored.state === 'unreadable') log(`text styles file ${file} is unreadable (${stored.reason}); answering no list`);
        return stored.state === 'stored' ? { exists: true, styles: stored.styles } : { exists: false, styles: [] };
      },
    },
    {
      method: 'POST',
      path: SERVICE_ROUTES.objectLibraryTextStylesReplace,
      bodyLimitBytes: TEXT_STYLES_BODY_LIMIT_BYTES,
      handle: ({ body }) => {
        const problem = textStylesProblem(body);
        if (problem) throw new HttpError(400, problem);
        if (readStoredStyles(file).state === 'unreadable') {
          const aside = file.replace(/\.json$/, `.unreadable-${Date.now()}.json`);
          fs.renameSync(file, aside);
          log(`kept the unreadable text styles file as ${aside}`);
        }
        writeFileSafely(file, `${JSON.stringify({ styles: body.styles, savedAt: new Date().toISOString() }, null, 2)}\n`);
        return { ok: true, count: body.styles.length };
      },
    },
  ];
}

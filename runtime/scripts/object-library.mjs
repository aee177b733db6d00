// The object library of the local render service: the user's own text style presets ("我的樣式"),
// one list shared by every project and page that edits one; and the library of objects (text
// cards, stickers, sounds) in its folder (object-library-store.mjs): its index, its files, saving a
// text card, importing sounds into the sound shelf and moving a user's object to the trash.
//
// A fail switch makes every route of the library of objects answer an error, as a service whose
// library is not available would: the environment variable KORVEL_OBJECT_LIBRARY_FAIL, or a file
// named FAIL in the service's object-library folder (tests create it while the service runs).
//
// The text style list lives in one JSON file under the service's data folder, written crash-safely (a private
// sibling, flushed, renamed over the name, the folder flushed). A replacement is checked before
// anything is written: a body that is too large or of the wrong shape is refused and the stored list
// stays as it was. A stored file that cannot be read any more is kept aside under a new name when
// the next list is stored, never overwritten.

import fs from 'node:fs';
import path from 'node:path';
import { runTool, sendFile } from './media-endpoints.mjs';
import {
  ensureLibraryFolder,
  isPlainName,
  LIBRARY_FOLDER,
  libraryFilePath,
  MY_CARDS_PACK,
  MY_SOUNDS_PACK,
  newObjectId,
  readLibraryObjects,
  trashObject,
  USER_PACKS,
  wavDurationSeconds,
  writeFileAtomically,
  writeSidecar,
} from './object-library-store.mjs';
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

/** The library's routes, under the service's object-library path. */
export const OBJECT_LIBRARY_ROUTES = Object.freeze({
  index: `${SERVICE_ROUTES.objectLibrary}/api/library`,
  file: `${SERVICE_ROUTES.objectLibrary}/file`,
  openManager: `${SERVICE_ROUTES.objectLibrary}/api/open-manager`,
  saveTextCard: `${SERVICE_ROUTES.objectLibrary}/api/text-cards/save`,
  importSounds: `${SERVICE_ROUTES.objectLibrary}/api/sounds/import`,
  deleteObject: `${SERVICE_ROUTES.objectLibrary}/api/objects/:pack/:id/delete`,
});

/** The sound files the shelf takes, by extension. */
export const SOUND_EXTENSIONS = Object.freeze(['wav', 'mp3', 'm4a', 'aac', 'flac', 'ogg', 'opus', 'aif', 'aiff', 'caf', 'wma', 'mp4', 'mov', 'm4v']);
/** Most files one import takes. */
export const IMPORT_MAX_FILES = 200;
/** The failure every library route answers while the fail switch is on. */
export const LIBRARY_SWITCHED_OFF = 'object library is switched off (KORVEL_OBJECT_LIBRARY_FAIL or the FAIL file)';
const NAME_MAX_LENGTH = 200;
const TEMPLATE_BODY_LIMIT_BYTES = 8 * 1024 * 1024;

function textList(value) {
  return Array.isArray(value) ? value.filter((entry) => typeof entry === 'string' && entry.trim() !== '').map((entry) => entry.trim()) : [];
}

/** The reason a text card cannot be saved, or undefined: a name, and a template with a `clip` record. */
export function textCardProblem(body) {
  if (!isRecord(body)) return 'a text card needs {"name", "category", "tags", "template"}';
  if (typeof body.name !== 'string' || body.name.trim() === '' || body.name.length > NAME_MAX_LENGTH)
    return `a text card needs a name of 1 to ${NAME_MAX_LENGTH} characters`;
  if (!isRecord(body.template) || !isRecord(body.template.clip)) return 'a text card needs a template with a clip';
  return undefined;
}

// The first bytes of a file, enough for a WAV header and the chunks before its data.
function readHead(file, bytes = 4096) {
  const fd = fs.openSync(file, 'r');
  try {
    const head = Buffer.alloc(bytes);
    return head.subarray(0, fs.readSync(fd, head, 0, bytes, 0));
  } finally {
    fs.closeSync(fd);
  }
}

/**
 * Takes one sound file into the shelf's folder as <id>.wav: a WAV file is copied, any other file
 * of an accepted type has its first sound stream written as 16-bit WAV by ffmpeg. Answers the
 * object id; throws with the reason a file cannot be taken.
 */
async function importSoundFile(root, source, ffmpeg) {
  if (typeof source !== 'string' || source === '' || !path.isAbsolute(source)) throw new Error('需要完整的檔案路徑');
  const extension = path.extname(source).slice(1).toLowerCase();
  if (!SOUND_EXTENSIONS.includes(extension)) throw new Error(`不支援的聲音格式：${extension ? `.${extension}` : '沒有副檔名'}`);
  let stat;
  try {
    stat = fs.statSync(source);
  } catch {
    throw new Error('找不到檔案');
  }
  if (!stat.isFile()) throw new Error('不是檔案');
  const id = newObjectId('sound');
  const folder = path.join(root, MY_SOUNDS_PACK);
  fs.mkdirSync(folder, { recursive: true });
  const target = path.join(folder, `${id}.wav`);
  // A WAV file whose header says how long it is goes in as it is; any other file is converted.
  if (extension === 'wav' && wavDurationSeconds(readHead(source), stat.size) !== undefined) {
    fs.copyFileSync(source, target, fs.constants.COPYFILE_EXCL);
  } else {
    const partial = path.join(folder, `.${id}.partial.wav`);
    const run = await runTool(ffmpeg, ['-nostdin', '-v', 'error', '-y', '-i', source, '-map', '0:a:0', '-vn', '-c:a', 'pcm_s16le', partial]).catch((error) => ({
      code: -1,
      stderr: error.message,
    }));
    if (run.code !== 0) {
      fs.rmSync(partial, { force: true });
      const reason = String(run.stderr ?? '')
        .trim()
        .split('\n')
        .pop();
      throw new Error(`讀不到聲音${reason ? `：${reason}` : ''}`);
    }
    fs.renameSync(partial, target);
  }
  const durationSeconds = wavDurationSeconds(readHead(target), fs.statSync(target).size);
  writeSidecar(root, MY_SOUNDS_PACK, id, {
    type: 'sound',
    name: path.basename(source, path.extname(source)),
    description: '',
    category: '我的音效',
    tags: [],
    main: `${id}.wav`,
    ...(durationSeconds ? { media: { durationSeconds } } : {}),
    importedFrom: source,
  });
  return id;
}

export function objectLibraryEndpoints({ HttpError, dataRoot, log = () => {}, env = process.env, tools = { ffmpeg: 'ffmpeg' } }) {
  const file = path.join(dataRoot, TEXT_STYLES_FILE);
  const libraryRoot = path.join(dataRoot, LIBRARY_FOLDER);
  const failFile = path.join(dataRoot, 'object-library', 'FAIL');

  // The library folder, made with its built-in pack the first time; refused while the fail switch is on.
  const openLibrary = () => {
    if (env.KORVEL_OBJECT_LIBRARY_FAIL || fs.existsSync(failFile)) throw new HttpError(503, LIBRARY_SWITCHED_OFF);
    ensureLibraryFolder(libraryRoot, log);
    return libraryRoot;
  };

  function serveLibraryFile({ req, res, url, cors }) {
    const root = openLibrary();
    const found = libraryFilePath(root, url.searchParams.get('p') ?? '');
    if (found.error) throw new HttpError(found.status, found.error);
    sendFile({ req, res, cors }, found.file, fs.statSync(found.file).size);
  }

  const objectsEndpoints = [
    {
      method: 'GET',
      path: OBJECT_LIBRARY_ROUTES.index,
      handle: () => {
        const root = openLibrary();
        return { root, objects: readLibraryObjects(root, log) };
      },
    },
    { method: 'GET', path: OBJECT_LIBRARY_ROUTES.file, raw: true, handle: serveLibraryFile },
    { method: 'HEAD', path: OBJECT_LIBRARY_ROUTES.file, raw: true, handle: serveLibraryFile },
    {
      // The library's manager is a page of the full service; this one has none to open.
      method: 'POST',
      path: OBJECT_LIBRARY_ROUTES.openManager,
      handle: () => {
        openLibrary();
        log('object library: the manager page was asked for (none to open here)');
        return { ok: true };
      },
    },
    {
      method: 'POST',
      path: OBJECT_LIBRARY_ROUTES.saveTextCard,
      bodyLimitBytes: TEMPLATE_BODY_LIMIT_BYTES,
      handle: ({ body }) => {
        const root = openLibrary();
        const problem = textCardProblem(body);
        if (problem) throw new HttpError(400, problem);
        const id = newObjectId('card');
        writeFileAtomically(path.join(root, MY_CARDS_PACK, `${id}.card.json`), `${JSON.stringify(body.template, null, 2)}\n`);
        writeSidecar(root, MY_CARDS_PACK, id, {
          type: 'textCard',
          name: body.name.trim(),
          description: '',
          category: typeof body.category === 'string' ? body.category.trim() : '',
          tags: textList(body.tags),
          main: `${id}.card.json`,
          savedAt: new Date().toISOString(),
        });
        return { ok: true, key: `${MY_CARDS_PACK}/${id}` };
      },
    },
    {
      method: 'POST',
      path: OBJECT_LIBRARY_ROUTES.importSounds,
      handle: async ({ body }) => {
        const root = openLibrary();
        const paths = isRecord(body) && Array.isArray(body.paths) ? body.paths : undefined;
        if (!paths) throw new HttpError(400, 'an import needs {"paths": [...]}');
        if (paths.length > IMPORT_MAX_FILES) throw new HttpError(400, `an import takes at most ${IMPORT_MAX_FILES} files`);
        const results = [];
        for (const source of paths) {
          try {
            const id = await importSoundFile(root, source, tools.ffmpeg);
            results.push({ ok: true, path: String(source), key: `${MY_SOUNDS_PACK}/${id}` });
          } catch (error) {
            results.push({ ok: false, path: String(source), error: error.message });
          }
        }
        return { ok: true, results };
      },
    },
    {
      method: 'POST',
      path: OBJECT_LIBRARY_ROUTES.deleteObject,
      handle: ({ params }) => {
        const root = openLibrary();
        const { pack, id } = params;
        if (!isPlainName(pack) || !isPlainName(id)) throw new HttpError(400, `not an object of the library: ${pack}/${id}`);
        if (!USER_PACKS.includes(pack)) throw new HttpError(403, `only your own objects can be deleted here (${USER_PACKS.join(', ')})`);
        try {
          return { ok: true, key: `${pack}/${id}`, moved: trashObject(root, pack, id) };
        } catch (error) {
          if (error.status) throw new HttpError(error.status, error.message);
          throw error;
        }
      },
    },
  ];

  return [
    ...objectsEndpoints,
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
        writeFileAtomically(file, `${JSON.stringify({ styles: body.styles, savedAt: new Date().toISOString() }, null, 2)}\n`);
        return { ok: true, count: body.styles.length };
      },
    },
  ];
}

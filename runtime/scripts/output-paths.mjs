// Where the render service writes its files: the default output folder in the user's videos folder,
// file names made safe, and names that never replace an existing file.

import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

export const APP_FOLDER_NAME = '柯維迅裁';

/**
 * The user's videos folder: what `xdg-user-dir VIDEOS` names, else ~/Videos. The tool answers the home
 * folder itself when no videos folder is configured; that counts as none.
 */
export function userVideosFolder(env = process.env) {
  const home = env.HOME || os.homedir();
  try {
    const answer = spawnSync('xdg-user-dir', ['VIDEOS'], { env, encoding: 'utf8', timeout: 2000, stdio: ['ignore', 'pipe', 'ignore'] });
    const folder = answer.status === 0 ? answer.stdout.trim() : '';
    if (folder && path.isAbsolute(folder) && path.resolve(folder) !== path.resolve(home)) return folder;
  } catch {
    // No xdg-user-dir on this machine: fall through to the usual folder.
  }
  return path.join(home, 'Videos');
}

/** The service's default output folder: "<videos>/柯維迅裁", with "renders" and "clips" inside. */
export function renderOutputRoot(env = process.env) {
  return path.join(userVideosFolder(env), APP_FOLDER_NAME);
}

// Longest name (without extension) in UTF-8 bytes: a file name may hold 255 bytes, and the name
// also carries " 2"… , its extension and the pipeline's temporary ".<name>.<random>.partial" form.
const NAME_BYTES = 180;

/**
 * A file name (without extension) that stays inside its folder: path separators and control
 * characters become "_", leading dots and surrounding white space are dropped, and the name is cut to
 * whole characters within 180 UTF-8 bytes. An empty result gives the fallback.
 */
export function safeFileName(name, fallback) {
  const cleaned = String(name ?? '')
    .replace(/[/\\\u0000-\u001f\u007f]/g, '_')
    .trim()
    .replace(/^\.+/, '')
    .trim();
  let cut = '';
  for (const character of cleaned) {
    if (Buffer.byteLength(cut + character) > NAME_BYTES) break;
    cut += character;
  }
  cut = cut.trim();
  if (cut !== '') return cut;
  return fallback === undefined ? 'render' : safeFileName(fallback);
}

/**
 * The first of `file`, "name 2.ext", "name 3.ext"… that does not exist and is not in `reserved`
 * (names already promised to other jobs).
 */
export function uniqueFilePath(file, reserved = new Set()) {
  const extension = path.extname(file);
  const stem = file.slice(0, file.length - extension.length);
  const taken = (candidate) => reserved.has(candidate) || fs.existsSync(candidate) || isLink(candidate);
  if (!taken(file)) return file;
  for (let n = 2; ; n += 1) {
    const candidate = `${stem} ${n}${extension}`;
    if (!taken(candidate)) return candidate;
  }
}

function isLink(file) {
  try {
    return fs.lstatSync(file).isSymbolicLink();
  } catch {
    return false;
  }
}

/**
 * Makes sure an absolute folder exists (creating missing parents) and answers its canonical path.
 * Throws an Error with a user-facing message when the folder cannot be used.
 */
export function ensureFolder(folder) {
  if (typeof folder !== 'string' || folder.trim() === '' || !path.isAbsolute(folder)) {
    throw new Error('輸出位置必須是完整的資料夾路徑。');
  }
  try {
    fs.mkdirSync(folder, { recursive: true });
  } catch (error) {
    throw new Error(`無法使用這個輸出位置：${error.message}`);
  }
  const canonical = fs.realpathSync(folder);
  if (!fs.statSync(canonical).isDirectory()) throw new Error(`輸出位置不是資料夾：${folder}`);
  return canonical;
}

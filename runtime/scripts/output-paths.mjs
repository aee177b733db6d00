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

/** `file`, then "name 2.ext", "name 3.ext"… : the names an output may take, in order. */
function* candidateNames(file) {
  const extension = path.extname(file);
  const stem = file.slice(0, file.length - extension.length);
  yield file;
  for (let n = 2; n < 100_000; n += 1) yield `${stem} ${n}${extension}`;
  throw new Error(`找不到可用的檔名：${file}`);
}

/**
 * The first of `file`, "name 2.ext", "name 3.ext"… that does not exist and is not in `reserved`
 * (names already promised to other jobs).
 */
export function uniqueFilePath(file, reserved = new Set()) {
  for (const candidate of candidateNames(file)) {
    if (!reserved.has(candidate) && !fs.existsSync(candidate) && !isLink(candidate)) return candidate;
  }
  return file;
}

// link() errors of file systems that keep no hard links (FAT, exFAT, some network shares).
const NO_HARD_LINKS = new Set(['EPERM', 'ENOTSUP', 'EOPNOTSUPP', 'ENOSYS', 'EXDEV']);

/**
 * Gives a finished temporary file its final name without ever replacing a file: when `wanted` is
 * taken, also by a file that appeared there while the output was being made, the first free
 * "name 2.ext", "name 3.ext"… is used. Answers the path the file now has. The temporary must sit in
 * the same folder (one file system).
 *
 * A hard link is the move that cannot replace: link() fails with EEXIST on a taken name, and once
 * it succeeds the temporary's own name is removed. Where the file system keeps no hard links the
 * name is first claimed with an exclusive create (O_EXCL) of an empty file, which only this call
 * then replaces by renaming the temporary over it.
 */
export function placeWithoutReplacing(temporary, wanted) {
  for (const candidate of candidateNames(wanted)) {
    try {
      fs.linkSync(temporary, candidate);
    } catch (error) {
      if (error.code === 'EEXIST') continue;
      if (!NO_HARD_LINKS.has(error.code)) throw error;
      if (!claimName(candidate)) continue;
      fs.renameSync(temporary, candidate);
      return candidate;
    }
    fs.unlinkSync(temporary);
    return candidate;
  }
  return wanted;
}

/** Creates `file` empty when nothing is there; false when the name is taken. */
function claimName(file) {
  try {
    fs.closeSync(fs.openSync(file, 'wx'));
    return true;
  } catch (error) {
    if (error.code === 'EEXIST') return false;
    throw error;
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

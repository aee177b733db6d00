// The local service's per-launch secret. It lives in one file of the user's private runtime folder,
// "$XDG_RUNTIME_DIR/柯維迅裁/service-token" (without a runtime folder, the cache folder's "run", as
// the editor has it), which only the user can read: the editor hands it to its pages, an outside
// agent of the same user reads it from there. A file that is not a regular file of the user with
// mode 0600 is never trusted; a new secret then replaces it.

import { createHash, randomBytes, timingSafeEqual } from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

export const APP_FOLDER_NAME = '柯維迅裁';
export const TOKEN_FILE_NAME = 'service-token';
export const MIN_TOKEN_LENGTH = 32;
const TOKEN_PATTERN = /^[A-Za-z0-9_-]+$/;

const absolute = (value) => (typeof value === 'string' && value.startsWith('/') ? value : undefined);

function isDirectory(dir) {
  try {
    return fs.statSync(dir).isDirectory();
  } catch {
    return false;
  }
}

/** The private runtime folder of the application, by the same rule the editor follows. */
export function appRuntimeDir(env = process.env) {
  const runtime = absolute(env.XDG_RUNTIME_DIR);
  if (runtime && isDirectory(runtime)) return path.join(runtime, APP_FOLDER_NAME);
  const cache = absolute(env.XDG_CACHE_HOME) ?? path.join(absolute(env.HOME) ?? os.homedir(), '.cache');
  return path.join(cache, APP_FOLDER_NAME, 'run');
}

export function serviceTokenPath(env = process.env) {
  return path.join(appRuntimeDir(env), TOKEN_FILE_NAME);
}

/** Whether `token` is a secret this service would write or accept from its file. */
export function isWellFormedToken(token) {
  return typeof token === 'string' && token.length >= MIN_TOKEN_LENGTH && token.length <= 512 && TOKEN_PATTERN.test(token);
}

/**
 * The secret in `file` when the file is a regular file (never through a link) owned by this user,
 * with mode 0600, holding a well-formed secret; otherwise undefined.
 */
export function readServiceToken(file) {
  let fd;
  try {
    fd = fs.openSync(file, fs.constants.O_RDONLY | fs.constants.O_NOFOLLOW | fs.constants.O_NONBLOCK);
    const stat = fs.fstatSync(fd);
    if (!stat.isFile() || stat.uid !== process.getuid() || (stat.mode & 0o777) !== 0o600 || stat.size > 1024) return undefined;
    const token = fs.readFileSync(fd, 'utf8').trim();
    return isWellFormedToken(token) ? token : undefined;
  } catch {
    return undefined;
  } finally {
    if (fd !== undefined) fs.closeSync(fd);
  }
}

export function newServiceToken() {
  return randomBytes(32).toString('base64url');
}

/**
 * Writes `token` to `file` crash-safely (a private sibling, flushed, renamed over the name, the
 * folder flushed), creating the folder with mode 0700. Throws with the reason when it cannot.
 */
export function writeServiceToken(file, token) {
  const dir = path.dirname(file);
  fs.mkdirSync(dir, { recursive: true, mode: 0o700 });
  const folder = fs.lstatSync(dir);
  if (!folder.isDirectory() || folder.uid !== process.getuid()) throw new Error(`${dir} is not a folder of this user`);
  if ((folder.mode & 0o077) !== 0) fs.chmodSync(dir, 0o700);
  const temporary = path.join(dir, `.${TOKEN_FILE_NAME}.${process.pid}.${randomBytes(6).toString('hex')}`);
  const flags = fs.constants.O_WRONLY | fs.constants.O_CREAT | fs.constants.O_EXCL | fs.constants.O_NOFOLLOW;
  const fd = fs.openSync(temporary, flags, 0o600);
  try {
    fs.fchmodSync(fd, 0o600);
    fs.writeSync(fd, `${token}\n`);
    fs.fsyncSync(fd);
  } catch (error) {
    fs.closeSync(fd);
    fs.rmSync(temporary, { force: true });
    throw error;
  }
  fs.closeSync(fd);
  try {
    fs.renameSync(temporary, file);
  } catch (error) {
    fs.rmSync(temporary, { force: true });
    throw error;
  }
  const dirFd = fs.openSync(dir, fs.constants.O_RDONLY | fs.constants.O_DIRECTORY);
  try {
    fs.fsyncSync(dirFd);
  } finally {
    fs.closeSync(dirFd);
  }
}

/**
 * The secret this launch uses: the one in the user's token file when that file can be trusted,
 * else a new one (`fresh`: it still has to be written, which the service does once it listens, so
 * a second service that loses the port to the first never replaces the first one's secret).
 */
export function loadServiceToken(env = process.env) {
  const file = serviceTokenPath(env);
  const token = readServiceToken(file);
  return token === undefined ? { file, token: newServiceToken(), fresh: true } : { file, token, fresh: false };
}

const digest = (text) => createHash('sha256').update(String(text), 'utf8').digest();

/** Compares a presented secret with the service's own in constant time. */
export function tokenMatches(presented, token) {
  if (typeof presented !== 'string' || presented === '') return false;
  return timingSafeEqual(digest(presented), digest(token));
}

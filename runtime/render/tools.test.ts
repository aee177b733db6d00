import { chmodSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { findRenderTools } from './tools.ts';

const root = mkdtempSync(join(tmpdir(), 'korvel-tools-'));
afterAll(() => rmSync(root, { recursive: true, force: true }));

function program(path: string): string {
  mkdirSync(join(path, '..'), { recursive: true });
  writeFileSync(path, '#!/bin/sh\n');
  chmodSync(path, 0o755);
  return path;
}

const build = join(root, 'build');
const bin = join(root, 'bin');
const builtRender = program(join(build, 'engine', 'korvel-native-render'));
const builtForge = program(join(build, 'tools', 'overlayforge', 'overlayforge'));
const pathRender = program(join(bin, 'korvel-native-render'));
const pathFfmpeg = program(join(bin, 'ffmpeg'));
writeFileSync(join(bin, 'ffprobe'), 'not executable');

describe('findRenderTools', () => {
  it.each([
    {
      name: 'named programs win',
      env: { KORVEL_NATIVE_RENDER: '/opt/render', KORVEL_OVERLAYFORGE: '/opt/forge', KORVEL_BUILD_DIR: build, PATH: bin },
      want: { nativeRender: '/opt/render', overlayforge: '/opt/forge', ffmpeg: pathFfmpeg, ffprobe: 'ffprobe' },
    },
    { name: 'the build folder comes next', env: { KORVEL_BUILD_DIR: build, PATH: bin }, want: { nativeRender: builtRender, overlayforge: builtForge } },
    { name: 'then PATH, executable files only', env: { PATH: `/nowhere:${bin}` }, want: { nativeRender: pathRender, overlayforge: 'overlayforge', ffprobe: 'ffprobe' } },
  ])('$name', ({ env, want }) => {
    expect(findRenderTools(env)).toMatchObject(want);
  });
});

// Where the export pipeline finds its programs: the engine's render tool, the text overlay tool and
// the FFmpeg command-line tools.
import { accessSync, constants } from 'node:fs';
import { delimiter, isAbsolute, join, resolve } from 'node:path';

/** Absolute paths (or bare names found on PATH) of the programs an export runs. */
export interface RenderTools {
  readonly nativeRender: string;
  readonly overlayforge: string;
  /** The text-card host; optional so callers that only draw still titles need not name it. */
  readonly glyphhost?: string;
  readonly ffmpeg: string;
  readonly ffprobe: string;
}

type Env = Readonly<Record<string, string | undefined>>;

function isExecutable(path: string): boolean {
  try {
    accessSync(path, constants.X_OK);
    return true;
  } catch {
    return false;
  }
}

function onPath(name: string, env: Env): string | undefined {
  for (const folder of (env.PATH ?? '').split(delimiter)) {
    if (folder === '') continue;
    const candidate = join(folder, name);
    if (isExecutable(candidate)) return candidate;
  }
  return undefined;
}

/** The first of: the named variable, the build folder's usual places, PATH; else the bare name. */
function locate(name: string, variable: string | undefined, buildPlaces: readonly string[], env: Env): string {
  const named = variable === undefined ? undefined : env[variable];
  if (named !== undefined && named !== '') return isAbsolute(named) ? named : resolve(named);
  const build = env.KORVEL_BUILD_DIR;
  if (build !== undefined && build !== '') {
    for (const place of buildPlaces) {
      const candidate = resolve(build, place);
      if (isExecutable(candidate)) return candidate;
    }
  }
  return onPath(name, env) ?? name;
}

/** The programs of an export, from the environment (KORVEL_NATIVE_RENDER, KORVEL_OVERLAYFORGE, KORVEL_GLYPHHOST, KORVEL_BUILD_DIR, PATH). */
export function findRenderTools(env: Env = process.env): RenderTools {
  return {
    nativeRender: locate('korvel-native-render', 'KORVEL_NATIVE_RENDER', ['engine/korvel-native-render', 'korvel-native-render', 'bin/korvel-native-render'], env),
    overlayforge: locate('overlayforge', 'KORVEL_OVERLAYFORGE', ['tools/overlayforge/overlayforge', 'overlayforge', 'bin/overlayforge'], env),
    glyphhost: locate('glyphhost', 'KORVEL_GLYPHHOST', ['tools/glyphhost/glyphhost', 'glyphhost', 'bin/glyphhost'], env),
    ffmpeg: locate('ffmpeg', undefined, [], env),
    ffprobe: locate('ffprobe', undefined, [], env),
  };
}

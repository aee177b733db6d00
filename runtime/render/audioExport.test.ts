import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { AudioProcessingRequest } from '../../project/ui/model/audioLevels.ts';
import { runExport, type ExportRequest } from './runExport.ts';
import { testTools, twoClipProject } from './testMedia.ts';

const tools = testTools();
let folder = '';

beforeAll(() => {
  folder = mkdtempSync(join(tmpdir(), 'korvel-audio-export-'));
});
afterAll(() => {
  if (folder) rmSync(folder, { recursive: true, force: true });
});

/** The project with the first clip's sound carrying the given plug-ins. */
function projectWith(plugins: readonly unknown[]): Record<string, unknown> {
  const project = twoClipProject(folder);
  const clips = (project.clips as Record<string, unknown>[]).map((clip) => (clip.id === 'first' ? { ...clip, audio: { volume: 1, pan: 0, plugins } } : clip));
  return { ...project, clips };
}

function exportWav(name: string, project: Record<string, unknown>, processAudio?: ExportRequest['processAudio']) {
  return runExport(
    {
      project,
      target: 'full_timeline',
      options: {},
      format: 'wav',
      outputPath: join(folder, 'out', name),
      workDir: join(folder, 'work', name),
      tools,
      ...(processAudio ? { processAudio } : {}),
    },
    { onProgress: () => undefined, signal: new AbortController().signal },
  );
}

/** The loudest sample before the picture-in-picture's sound starts (0.5 s), in dB. */
function openingPeak(path: string): number {
  const { stderr } = spawnSync('ffmpeg', ['-hide_banner', '-t', '0.4', '-i', path, '-af', 'volumedetect', '-f', 'null', '-'], { encoding: 'utf8' });
  return Number(/max_volume: (-?[\d.]+|-inf) dB/.exec(stderr)?.[1] ?? Number.NaN);
}

describe('the export mix', () => {
  it('applies level plug-ins and plays processed sound in place of the source', { timeout: 180_000 }, async () => {
    const plain = await exportWav('plain.wav', projectWith([]));
    const levelled = await exportWav('levelled.wav', projectWith([{ id: 'korvel.audio.level', version: 1, enabled: true, gainDb: -12 }]));
    expect(openingPeak(levelled.outputPath)).toBeCloseTo(openingPeak(plain.outputPath) - 12, 0);

    const asked: AudioProcessingRequest[] = [];
    const quiet = join(folder, 'processed.wav');
    execFileSync('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'sine=frequency=440:sample_rate=48000:duration=3', '-af', 'volume=-30dB', '-ac', '2', quiet]);
    const fx = { id: 'korvel.audio.fx', version: 1, enabled: true, fx: { kind: 'echo' } };
    const processed = await exportWav('processed.wav', projectWith([fx]), async (request) => {
      asked.push(request);
      return quiet;
    });
    expect(asked).toHaveLength(1);
    expect(asked[0]?.config).toMatchObject({ fx: { kind: 'echo' } });
    expect(openingPeak(processed.outputPath)).toBeLessThan(openingPeak(plain.outputPath) - 20);

    await expect(exportWav('unprocessed.wav', projectWith([fx]))).rejects.toThrow('這個輸出環境無法處理片段的聲音外掛。');
  });
});

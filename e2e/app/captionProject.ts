// A project of white captions from one subtitle file on V1, two seconds apart, written into the
// sandbox's Projects folder for the tests that open it.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

interface CaptionProjectTrack {
  readonly id: string;
  readonly type: 'video' | 'audio';
  readonly name: string;
  readonly locked?: boolean;
}

export function writeCaptionProject(home: string, id: string, texts: readonly string[], tracks: readonly CaptionProjectTrack[]): string {
  mkdirSync(join(home, 'Projects'), { recursive: true });
  const projectPath = join(home, 'Projects', 'captions.kvcut');
  const caption = (text: string, index: number) => ({
    id: `cap_${String.fromCharCode(97 + index)}`,
    assetId: 'asset_srt',
    trackId: 'v1',
    timelineStartFrame: index * 60,
    sourceInFrame: 0,
    sourceOutFrame: 60,
    label: text,
    text,
    textStyle: { fontFamily: 'PingFang TC, sans-serif', fontSize: 96, color: '#ffffff', yPercent: 50 },
  });
  const project = {
    id,
    name: 'captions',
    fps: 30,
    styleGuide: { aspectRatio: '16:9', canvasSize: { width: 1920, height: 1080 } },
    tracks,
    assets: [{ id: 'asset_srt', type: 'subtitle', name: 'captions.srt', path: join(home, 'captions.srt'), fps: 30, durationFrames: texts.length * 60 }],
    clips: texts.map(caption),
    markers: [],
  };
  writeFileSync(projectPath, JSON.stringify(project));
  return projectPath;
}

import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { createNewProject, type ProjectDocument } from '../../../project/ui/model/document.ts';
import { textCardKeyPayload } from '../textCards/index.ts';
import { prepareRenderProject, tagTextCardCache } from './index.ts';

function title(id: string, extra: Partial<Clip> = {}): Clip {
  return { id, assetId: 'text_1', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 60, label: id, text: '標題', source: 'user', ...extra } as Clip;
}

function projectOf(clips: Clip[], changes: Partial<ProjectDocument> = {}): ProjectDocument {
  return { ...createNewProject(new Date(0)), clips, ...changes };
}

function withBackgroundRender(project: ProjectDocument, enabled: boolean): ProjectDocument {
  const settings = project.softwareSettings;
  return { ...project, softwareSettings: { ...settings, playback: { ...settings.playback, textBackgroundRender: enabled } } };
}

describe('tagTextCardCache', () => {
  it('tags an eligible title with the canvas size while its key encodes the card size', () => {
    const project = projectOf([title('clip_a'), title('clip_off', { disabled: true })], { styleGuide: { ...createNewProject().styleGuide, aspectRatio: '16:9' } });
    const tagged = tagTextCardCache(project);
    const ref = tagged.clips[0].textCardCache as { key: string; width: number; height: number };
    expect(ref).toMatchObject({ width: 3840, height: 2160 });
    expect(textCardKeyPayload(project, project.clips[0])).toMatchObject({ width: 1920, height: 1080, canvas: { width: 3840, height: 2160 } });
    expect(ref.key).toMatch(/^tc16-/);
    expect(tagged.clips[1]).toBe(project.clips[1]);
  });

  it('tags nothing when background rendering of titles is off', () => {
    const project = withBackgroundRender(projectOf([title('clip_a'), title('clip_b')]), false);
    expect(tagTextCardCache(project)).toBe(project);
    expect(prepareRenderProject(project).clips.some((clip) => clip.textCardCache !== undefined)).toBe(false);
  });

  it('tags when background rendering is on', () => {
    const project = withBackgroundRender(projectOf([title('clip_a')]), true);
    expect(tagTextCardCache(project).clips[0].textCardCache).toBeDefined();
  });
});

describe('prepareRenderProject', () => {
  it('hands back the same document when there is nothing to prepare', () => {
    const project = projectOf([title('clip_off', { disabled: true }), { ...title('video'), text: undefined }]);
    expect(prepareRenderProject(project)).toBe(project);
  });

  it('adds card keys and text sound records to a copy', () => {
    const project = projectOf([title('clip_a', { textSound: { soundId: 'ding' } })]);
    const prepared = prepareRenderProject(project);
    expect(prepared).not.toBe(project);
    expect(prepared.clips[0]).toMatchObject({ textCardCache: { width: 3840, height: 2160 }, textSoundExport: { builtinId: 'ding', hitOffsetsFrames: [0] } });
    expect(project.clips[0]).not.toHaveProperty('textCardCache');
    expect(project.clips[0]).not.toHaveProperty('textSoundExport');
  });
});

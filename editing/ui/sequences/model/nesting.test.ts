import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { sequenceClip as clip } from './sequenceFixtures.ts';
import { createNewProject, type ProjectDocument } from '../../../../project/ui/model/document.ts';
import { switchSequence } from '../../../../project/ui/model/sequences.ts';
import { newTrack } from '../../../../project/ui/model/tracks.ts';
import vectors from './nestedContentKey.vectors.json';
import { applyNestedRender, canonicalJson, contentHash, isNestedSequenceInUse, nestClips, nestedContentKey, nestedRenderProject, sequenceContent } from './nesting.ts';

function project(clips: readonly Clip[], locked: readonly string[] = []): ProjectDocument {
  return {
    ...createNewProject(new Date(0)),
    tracks: ['v2', 'v1', 'a1'].map((id) => ({ ...newTrack(id), locked: locked.includes(id) })),
    assets: [{ id: 'cam', type: 'video', name: 'cam', path: '/cam.mp4', fps: 30, durationFrames: 900 }],
    clips,
  };
}

const NOW = new Date(1_700_000_000_000);
function nested(document: ProjectDocument, ids: readonly string[]) {
  const result = nestClips(document, ids, { now: NOW, canvas: { width: 1920, height: 1080 } });
  if ('error' in result) throw new Error(result.error);
  return result;
}

describe('nestedContentKey', () => {
  it.each(vectors.hashes)('hashes $text.length code units of "$text" to $key', ({ text, key }) => {
    expect(contentHash(text)).toBe(key);
  });

  it('writes canonical JSON: sorted keys, undefined members left out, undefined items as null', () => {
    for (const { value, text, key } of vectors.canonical) {
      expect(canonicalJson(value)).toBe(text);
      expect(contentHash(canonicalJson(value))).toBe(key);
    }
    expect(canonicalJson({ b: [undefined, 1], a: undefined })).toBe('{"b":[null,1]}');
    // Index-like keys come first in an object, but in text order they sort among the others.
    expect(canonicalJson({ b: 1, 10: 2, 2: { z: 1, a: [{ y: 0, x: 0 }] } })).toBe('{"10":2,"2":{"a":[{"x":0,"y":0}],"z":1},"b":1}');
  });

  it('changes with the nested content and with an inner render, not with outer edits', () => {
    const outer = nested(project([clip('a', 'v1', 30, 60), clip('b', 'v1', 90, 30), clip('other', 'v2', 0, 10)]), ['a', 'b']);
    const key = nestedContentKey(outer.project, outer.sequenceId);
    expect(key).toMatch(/^[0-9a-z]+$/);
    const movedOuter = { ...outer.project, clips: outer.project.clips.map((entry) => (entry.id === 'other' ? { ...entry, timelineStartFrame: 500 } : entry)) };
    expect(nestedContentKey(movedOuter, outer.sequenceId)).toBe(key);
    // The same content seen while the nested sequence is the active one gives the same key.
    const inside = switchSequence(outer.project, outer.sequenceId, 0).document;
    expect(nestedContentKey(inside, outer.sequenceId)).toBe(key);
    const edited = { ...inside, clips: inside.clips.map((entry) => (entry.id === 'b' ? { ...entry, sourceOutFrame: 20 } : entry)) };
    expect(nestedContentKey(edited, outer.sequenceId)).not.toBe(key);
    const rerendered = { ...outer.project, assets: outer.project.assets.map((asset) => (asset.id === 'cam' ? { ...asset, nestedRenderKey: 'x' } : asset)) };
    expect(nestedContentKey(rerendered, outer.sequenceId)).not.toBe(key);
    expect(nestedContentKey(outer.project, 'seq_missing')).toBeUndefined();
  });
});

describe('nestClips', () => {
  it('moves the clips into a new sequence starting at 0 and puts one clip over their span', () => {
    const source = project([clip('a', 'v1', 30, 60), clip('b', 'v2', 100, 20), clip('keep', 'v1', 0, 10)]);
    const result = nested(source, ['a', 'b']);
    const time = NOW.getTime().toString(36);
    expect(result).toMatchObject({ sequenceId: `seq_nest_${time}`, nestedClipId: `clip_nest_${time}`, assetId: `asset_nest_seq_nest_${time}` });
    const nestClip = result.project.clips.find((entry) => entry.id === result.nestedClipId);
    // The clip goes on the picture track listed last among the nested ones (v2 is above v1 in the list: v1).
    expect(nestClip).toMatchObject({ trackId: 'v1', timelineStartFrame: 30, sourceInFrame: 0, sourceOutFrame: 90, label: '巢狀 1' });
    expect(result.project.clips.map((entry) => entry.id)).toEqual(['keep', result.nestedClipId]);
    const asset = result.project.assets.find((entry) => entry.id === result.assetId);
    expect(asset).toMatchObject({
      type: 'video',
      name: '巢狀：巢狀 1',
      path: '',
      durationFrames: 90,
      durationSeconds: 3,
      width: 1920,
      height: 1080,
      nestedSequenceId: result.sequenceId,
    });
    const content = sequenceContent(result.project, result.sequenceId);
    expect(content?.clips.map((entry) => [entry.id, entry.timelineStartFrame])).toEqual([
      ['a', 0],
      ['b', 70],
    ]);
    expect(result.project.activeSequenceId).toBe('seq_main');
    expect(nestedRenderProject(result.project, result.sequenceId)).toMatchObject({ clips: content?.clips, markers: [], renderJobs: [] });
    expect(nestedRenderProject(result.project, result.sequenceId)).not.toHaveProperty('sequences');
  });

  it.each([
    ['no clips', [], [], '先圈選要包起來的片段。'],
    ['a clip on a locked track', ['a'], ['v1'], '選取的片段在鎖定的軌道上，先解鎖再包。'],
  ])('refuses %s', (_name, ids, locked, error) => {
    expect(nestClips(project([clip('a', 'v1', 0, 10)], locked), ids)).toEqual({ error });
  });

  it('counts its sequence in use while a clip of any sequence shows it', () => {
    const result = nested(project([clip('a', 'v1', 0, 30)]), ['a']);
    expect(isNestedSequenceInUse(result.project, result.sequenceId)).toBe(true);
    // The outer clip now sits in an inactive sequence: still in use.
    const elsewhere = switchSequence(result.project, result.sequenceId, 0).document;
    expect(isNestedSequenceInUse(elsewhere, result.sequenceId)).toBe(true);
    const removed = { ...result.project, clips: result.project.clips.filter((entry) => entry.id !== result.nestedClipId) };
    expect(isNestedSequenceInUse(removed, result.sequenceId)).toBe(false);
  });
});

describe('applyNestedRender', () => {
  it('points the asset at the render and cuts clips of every sequence back to a shorter render', () => {
    const result = nested(project([clip('a', 'v1', 0, 90)]), ['a']);
    const withCopy = {
      ...result.project,
      clips: [...result.project.clips, { ...clip('copy', 'v2', 200, 0), assetId: result.assetId, sourceInFrame: 70, sourceOutFrame: 90 }],
    };
    const rendered = applyNestedRender(withCopy, result.assetId, { path: '/cache/nested/n.mov', durationFrames: 60, width: 1280, thumbnailPath: null }, 'k1');
    const asset = rendered.assets.find((entry) => entry.id === result.assetId);
    expect(asset).toMatchObject({ path: '/cache/nested/n.mov', sourcePath: '/cache/nested/n.mov', durationFrames: 60, width: 1280, nestedRenderKey: 'k1' });
    const byId = new Map(rendered.clips.map((entry) => [entry.id, entry]));
    expect(byId.get(result.nestedClipId)?.sourceOutFrame).toBe(60);
    // A clip that starts past the new end keeps one frame.
    expect([byId.get('copy')?.sourceInFrame, byId.get('copy')?.sourceOutFrame]).toEqual([70, 71]);
  });
});

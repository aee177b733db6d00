import { describe, expect, it } from 'vitest';
import { createNewProject, type ProjectDocument } from '../../../project/ui/model/document.ts';
import { createContentRevisionCounter } from './contentRevision.ts';

const clip = { id: 'c1', assetId: 'a1', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 30, label: 'c1', source: 'user' };

describe('content revision', () => {
  const base: ProjectDocument = { ...createNewProject(new Date('2026-01-01T00:00:00Z')), clips: [clip] as unknown as ProjectDocument['clips'] };

  it('starts at 1, keeps it for a settings change, and raises it by one for a moved clip', () => {
    const counter = createContentRevisionCounter();
    expect(counter.read(base)).toBe(1);
    const renamed = { ...base, name: '新名字', softwareSettings: { ...base.softwareSettings, autosave: { enabled: false, intervalSeconds: 60 } } };
    expect(counter.read(renamed)).toBe(1);
    // New but equal lists (a normalised copy) keep the revision too.
    expect(counter.read({ ...renamed, clips: [...renamed.clips], tracks: [...renamed.tracks] })).toBe(1);
    const moved = { ...renamed, clips: [{ ...renamed.clips[0], timelineStartFrame: 12 }] };
    expect(counter.read(moved)).toBe(2);
    expect(counter.read(moved)).toBe(2);
  });

  it('follows an asset path or length, but no other asset field', () => {
    const withAsset = { ...base, assets: [{ id: 'a1', type: 'video', name: 'a', path: '/m/a.mp4', durationFrames: 30 }] as unknown as ProjectDocument['assets'] };
    const counter = createContentRevisionCounter();
    expect(counter.read(withAsset)).toBe(1);
    expect(counter.read({ ...withAsset, assets: [{ ...withAsset.assets[0], name: 'renamed', tags: ['x'] }] })).toBe(1);
    expect(counter.read({ ...withAsset, assets: [{ ...withAsset.assets[0], path: '/m/b.mp4' }] })).toBe(2);
  });
});

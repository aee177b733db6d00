import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import type { ProjectDocument } from '../../../../project/ui/model/document.ts';
import { acceptStudioState, applyLocalEdit, readStudioStateMessage, shownProject, type StandaloneStudioState, type StudioStateMessage } from './studioState.ts';

const clip = (id: string, text = id): Clip => ({ id, text }) as unknown as Clip;
const project = (clips: readonly Clip[], extra: Record<string, unknown> = {}): ProjectDocument =>
  ({ id: 'p', clips, softwareSettings: { autosave: { enabled: true } }, ...extra }) as unknown as ProjectDocument;

const message = (clipId: string, ackSeq: number, text = clipId): StudioStateMessage => ({
  project: project([clip('a'), clip('b')]),
  clipId,
  clip: clip(clipId, text),
  ackSeq,
  playheadFrame: 12,
});

const showing = (clipId: string, localSeq: number): StandaloneStudioState => ({
  project: project([clip('a'), clip('b')]),
  clipId,
  clip: clip(clipId, 'local edit'),
  playheadFrame: 0,
  localSeq,
});

describe('acceptStudioState', () => {
  it.each([
    { name: 'the first state', current: null, incoming: message('a', 4), taken: true, localSeq: 4 },
    { name: 'a lower ackSeq for the same clip', current: showing('a', 3), incoming: message('a', 2), taken: false, localSeq: 3 },
    { name: 'the same ackSeq for the same clip', current: showing('a', 3), incoming: message('a', 3), taken: true, localSeq: 3 },
    { name: 'a higher ackSeq for the same clip', current: showing('a', 3), incoming: message('a', 5), taken: true, localSeq: 3 },
    { name: 'a lower ackSeq for another clip', current: showing('a', 3), incoming: message('b', 1), taken: true, localSeq: 1 },
  ])('$name', ({ current, incoming, taken, localSeq }) => {
    const next = acceptStudioState(current, incoming);
    if (taken) {
      expect(next.clip).toBe(incoming.clip);
      expect(next.playheadFrame).toBe(12);
    } else {
      expect(next).toBe(current);
    }
    expect(next.localSeq).toBe(localSeq);
  });

  it('local edits raise the counter, so only a state that has seen them is taken again', () => {
    let state = acceptStudioState(null, message('a', 0));
    state = applyLocalEdit(applyLocalEdit(state, clip('a', 'one')), clip('a', 'two'));
    expect(state.localSeq).toBe(2);
    expect(acceptStudioState(state, message('a', 1, 'stale')).clip.text).toBe('two');
    expect(acceptStudioState(state, message('a', 2, 'acknowledged')).clip.text).toBe('acknowledged');
  });
});

describe('readStudioStateMessage', () => {
  const full = { project: project([clip('a')]), clipId: 'a', clip: clip('a'), ackSeq: 7, playheadFrame: 30 };
  it.each([
    { name: 'no clip', payload: { ...full, clip: undefined } },
    { name: 'no project', payload: { ...full, project: null } },
    { name: 'a project without clips', payload: { ...full, project: { id: 'p' } } },
    { name: 'no clip id anywhere', payload: { ...full, clipId: undefined, clip: { text: 'x' } } },
    { name: 'not an object', payload: 'text-studio' },
  ])('answers null for $name', ({ payload }) => {
    expect(readStudioStateMessage(payload)).toBeNull();
  });

  it('takes the clip id from the clip when the payload leaves it out, and counts a bad ackSeq as 0', () => {
    const read = readStudioStateMessage({ ...full, clipId: undefined, ackSeq: 'x', playheadFrame: Number.NaN });
    expect(read).toMatchObject({ clipId: 'a', ackSeq: 0, playheadFrame: 0 });
  });
});

describe('shownProject', () => {
  it('puts the shown clip in place of the stored one and the project presets into the settings', () => {
    const presets = { stylePresets: [{ id: 's' }] };
    const state: StandaloneStudioState = { ...showing('b', 1), project: project([clip('a'), clip('b', 'stored')], { textPresets: presets }) };
    const shown = shownProject(state);
    expect(shown.clips.map((entry) => entry.text)).toEqual(['a', 'local edit']);
    expect(shown.softwareSettings.textPresets).toBe(presets);
    expect(shown.softwareSettings.autosave).toEqual({ enabled: true });
  });
});

import { describe, expect, it } from 'vitest';
import { cardFrames, findCard } from './premiereCard.ts';
import { receiveHostMessage, runStudioCommand } from './studioCommands.ts';
import { applyStatus, initialStudioState, openCard, placeCard, readHostMessage, type PremiereStudioState, type StudioHostMessage } from './studioPage.ts';

const now = new Date('2026-01-02T03:04:05Z');
const start = () => initialStudioState(now);
const card = (state: PremiereStudioState) => findCard(state.project, state.clipId)!;
const result = (messages: readonly StudioHostMessage[]) => messages.find((message) => message.type === 'result');

describe('opening a card', () => {
  it('opens a fresh card for the default sequence and tells the host there is no placed card', () => {
    const before = start();
    const { state, messages } = openCard(before, undefined, undefined, now);
    expect(state.sequence).toEqual({ width: 1920, height: 1080, fps: 30 });
    expect(state.project.styleGuide.aspectRatio).toBe('16:9');
    expect(cardFrames(card(state))).toBe(90);
    expect(state.status).toEqual({ text: '', busy: false });
    expect(state.studioKey).toBe(before.studioKey + 1);
    expect(messages).toEqual([{ type: 'cardChanged', cardId: null }]);
  });

  it('opens a card from the timeline with its id, length and version (1 when absent)', () => {
    const placed = start();
    const sequence = { width: 1080, height: 1920, fps: 25 };
    const { state, messages } = openCard(start(), sequence, { project: placed.project, clipId: placed.clipId, cardId: 'c1', timelineFrames: 120 }, now);
    expect(state).toMatchObject({ sequence, clipId: placed.clipId, cardId: 'c1', timelineFrames: 120, status: { text: '正在改時間軸上的字卡（第 1 版）', busy: false } });
    expect(messages).toEqual([{ type: 'cardChanged', cardId: 'c1' }]);
    expect(openCard(start(), sequence, { project: placed.project, clipId: placed.clipId, version: 3 }, now).state.status.text).toBe('正在改時間軸上的字卡（第 3 版）');
  });

  it('opens a card whose clip is not in its project, which leaves the page without a card', () => {
    const placed = start();
    const { state } = openCard(start(), undefined, { project: placed.project, clipId: 'gone', cardId: 'c1' }, now);
    expect(findCard(state.project, state.clipId)).toBeUndefined();
    expect(result(runStudioCommand(state, 1, { action: 'getClip' }).messages)).toEqual({ type: 'result', id: 1, ok: false, error: '找不到字卡' });
  });
});

describe('commands', () => {
  it('sets the whole text and a label of its first 28 characters', () => {
    const text = '一二三四五六七八九十'.repeat(4);
    const { state, messages } = runStudioCommand(start(), 'a', { action: 'setText', text });
    expect(card(state)).toMatchObject({ text, label: text.slice(0, 28) });
    expect(messages).toEqual([{ type: 'result', id: 'a', ok: true }]);
    expect(card(runStudioCommand(start(), 'b', { action: 'setText' }).state)).toMatchObject({ text: '', label: '' });
  });

  it('patches the card, merging a text style one level deep and keeping the card id', () => {
    const before = start();
    const { state } = runStudioCommand(before, 1, { action: 'patchClip', patch: { textStyle: { color: '#ff0000' }, timelineStartFrame: 12, id: 'other' } });
    const after = card(state);
    expect(after.textStyle).toEqual({ ...card(before).textStyle, color: '#ff0000' });
    expect(after.timelineStartFrame).toBe(12);
    expect(after.id).toBe(before.clipId);
    expect(runStudioCommand(before, 2, { action: 'patchClip' }).messages).toEqual([{ type: 'result', id: 2, ok: true }]);
    expect(result(runStudioCommand(before, 3, { action: 'patchClip', patch: 'red' }).messages)).toMatchObject({ ok: false, error: 'patch 必須是物件' });
  });

  it.each([
    { frames: 2.6, want: 3 },
    { frames: 0, want: 1 },
    { frames: -5, want: 1 },
  ])('sets the duration to $frames frames as $want', ({ frames, want }) => {
    const { state } = runStudioCommand(start(), 1, { action: 'setDuration', frames });
    expect(cardFrames(card(state))).toBe(want);
  });

  it('refuses a duration that is not a number and keeps the card', () => {
    const before = start();
    const { state, messages } = runStudioCommand(before, 1, { action: 'setDuration', frames: '30' });
    expect(state).toBe(before);
    expect(result(messages)).toMatchObject({ ok: false, error: 'frames 必須是數字' });
  });

  it('answers the clip and the state, listing only the user\u2019s own styles in library order', () => {
    const before = start();
    const library = before.project.softwareSettings.textPresets as { textStyles: unknown[] };
    expect(library.textStyles.length).toBeGreaterThan(0);
    const withMine = {
      ...before,
      cardId: 'c9',
      project: {
        ...before.project,
        softwareSettings: {
          ...before.project.softwareSettings,
          textPresets: { ...library, textStyles: [...library.textStyles, { presetId: 'mine_b' }, { presetId: 'mine_a' }] },
        },
      },
    };
    expect(result(runStudioCommand(withMine, 7, { action: 'getClip' }).messages)).toEqual({ type: 'result', id: 7, ok: true, value: card(withMine) });
    expect(result(runStudioCommand(withMine, 8, { action: 'getState' }).messages)).toEqual({
      type: 'result',
      id: 8,
      ok: true,
      value: { cardId: 'c9', text: '柯維字卡', frames: 90, sequence: { width: 1920, height: 1080, fps: 30 }, myStyles: ['mine_b', 'mine_a'] },
    });
  });

  it('places the card as the button does, then answers', () => {
    const before = start();
    const { state, messages } = runStudioCommand(before, 4, { action: 'place' });
    expect(state.status).toEqual({ text: '算圖中…', busy: true });
    expect(messages).toEqual([
      { type: 'place', cardId: null, clipId: before.clipId, project: before.project, width: 1920, height: 1080, fps: 30 },
      { type: 'result', id: 4, ok: true },
    ]);
  });

  it.each([
    { name: 'an unknown action', command: { action: 'x' }, error: '不認得的指令 x' },
    { name: 'an action named after an object key', command: { action: 'toString' }, error: '不認得的指令 toString' },
    { name: 'no command', command: undefined, error: 'command 必須是物件' },
  ])('answers $name with a failure and no change', ({ command, error }) => {
    const before = start();
    const step = runStudioCommand(before, 'id-1', command);
    expect(step.state).toBe(before);
    expect(step.messages).toEqual([{ type: 'result', id: 'id-1', ok: false, error }]);
  });

  it('applies each command on top of the ones before', () => {
    let state = start();
    for (const command of [
      { action: 'setText', text: '第一' },
      { action: 'setDuration', frames: 40 },
    ]) {
      state = receiveHostMessage(state, { type: 'command', id: 0, command }, now)!.state;
    }
    expect(card(state)).toMatchObject({ text: '第一', sourceOutFrame: 40 });
  });
});

describe('host messages', () => {
  it.each([
    { data: { type: 'status', text: 'hi' }, read: true },
    { data: '{"type":"timeline","timelineFrames":3}', read: true },
    { data: '{"type":', read: false },
    { data: { type: 7 }, read: false },
    { data: ['open'], read: false },
    { data: null, read: false },
  ])('reads $data: $read', ({ data, read }) => {
    expect(readHostMessage(data) !== null).toBe(read);
  });

  it('ignores types it does not know', () => {
    expect(receiveHostMessage(start(), { type: 'render' }, now)).toBeNull();
  });

  it('keeps the buttons busy after a place until a status says otherwise, and takes a card id from it', () => {
    const busy = placeCard(start()).state;
    const timeline = receiveHostMessage(busy, { type: 'timeline', timelineFrames: 'soon' }, now)!.state;
    expect(timeline).toMatchObject({ timelineFrames: 0, status: { busy: true } });
    const working = applyStatus(busy, { text: '放好了 50%', busy: true });
    expect(working).toMatchObject({ cardId: null, status: { text: '放好了 50%', busy: true } });
    const done = applyStatus(working, { text: '放好了', busy: false, cardId: 'c2' });
    expect(done).toMatchObject({ cardId: 'c2', status: { text: '放好了', busy: false } });
    expect(applyStatus(done, { text: '', busy: false, cardId: null }).cardId).toBeNull();
    expect(applyStatus(done, { busy: 0 })).toMatchObject({ cardId: 'c2', status: { text: '', busy: false } });
    expect(placeCard(done).state.status.text).toBe('重算中…');
  });
});

import { describe, expect, it } from 'vitest';
import type { Asset } from '../../../../project/ui/model/assets.ts';
import { createNewProject } from '../../../../project/ui/model/document.ts';
import { newTrack } from '../../../../project/ui/model/tracks.ts';
import { createEditorSession } from '../../editor/editorSession.ts';
import { createEditorActionRegistry } from '../../../../app/ui/root/editorActionList.ts';
import { createSourceDrops } from './sourceDrops.ts';

const registry = createEditorActionRegistry();

const still: Asset = { id: 'pic', type: 'image', name: 'pic.png', path: '/m/pic.png', fps: 30, durationFrames: 150 };
const payload = { type: 'source-clip' as const, assetId: 'pic', sourceInFrame: 0, sourceOutFrame: 30 };

function drops() {
  const document = { ...createNewProject(new Date(0)), tracks: ['v1', 'a1'].map(newTrack), assets: [still], clips: [] };
  const session = createEditorSession(document, { now: () => 1_700_000_000_000 });
  // The V1 row covers y 100..140; frames are x − 100.
  const locate = (x: number, y: number) => (y >= 100 && y < 140 ? { trackId: 'v1', frame: x - 100 } : undefined);
  return {
    session,
    drops: createSourceDrops({
      session,
      dispatch: (id, args) => registry.dispatch(id, { editor: session, timeline: session.timeline }, args),
      locate,
      clipAt: () => undefined,
      openReplaceDialog: () => undefined,
    }),
  };
}

describe('source drops', () => {
  it.each([
    ['over the row', 160, 120, 60],
    ['24 px below the last place on a row', 160, 163, 60],
    ['25 px below it', 160, 164, undefined],
  ])('a release %s', (_name, x, y, placedAt) => {
    const { session, drops: source } = drops();
    source.rememberDropPoint(160, 139);
    source.finishSourceDrop(payload, x, y, false);
    const placed = session.state.document.clips[0];
    expect(placed?.timelineStartFrame).toBe(placedAt);
    if (placedAt === undefined) expect(session.state.statusMessage).toBe('放開位置不在時間軸上：請拖到影片或音訊軌道再放開。');
  });

  it('forgets the remembered place after a release and when a new drag starts', () => {
    const { session, drops: source } = drops();
    source.rememberDropPoint(160, 139);
    source.forgetDropPoint();
    source.finishSourceDrop(payload, 160, 150, false);
    expect(session.state.document.clips).toHaveLength(0);
  });
});

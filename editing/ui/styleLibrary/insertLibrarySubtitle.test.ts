import { describe, expect, it } from 'vitest';
import { createNewProject, type ProjectDocument } from '../../../project/ui/model/document.ts';
import { newTrack } from '../../../project/ui/model/tracks.ts';
import { normalizeTextStyle } from '../../../project/ui/model/text/textStyle.ts';
import { buildStyleLibraryItems } from '../../../pages/ui/styleLibrary/styleLibraryItems.ts';
import { createEditorSession } from '../editor/editorSession.ts';
import { DROP_ON_OPEN_TRACK, handleInsertLibrarySubtitle, insertLibrarySubtitle, NO_TRACK_ABOVE } from './insertLibrarySubtitle.ts';

const [yellow] = buildStyleLibraryItems({
  captionTemplates: [],
  stylePresets: [
    {
      presetId: 'korvel4k_style_keyword_yellow',
      presetName: '黃色重點',
      style: normalizeTextStyle({ color: '#ffd400', fontSize: 240 }),
      preview: { sampleText: '太扯了吧！', summary: [] },
    },
  ],
  packs: [],
});

const NOW = new Date(1_700_000_000_000);

// Tracks by id (display order is the document's), with a 90-frame video clip on each id in `busy`.
function project(trackIds: readonly string[], busy: readonly string[] = [], locked: readonly string[] = []): ProjectDocument {
  const tracks = trackIds.map((id) => ({ ...newTrack(id), locked: locked.includes(id) }));
  const clips = busy.map((trackId) => ({
    id: `busy_${trackId}`,
    assetId: 'a',
    trackId,
    timelineStartFrame: 0,
    sourceInFrame: 0,
    sourceOutFrame: 90,
    label: 'b',
    source: 'user' as const,
  }));
  const base = createNewProject(new Date(0));
  return { ...base, tracks, clips, styleGuide: { ...base.styleGuide, aspectRatio: '16:9', canvasSize: { width: 1920, height: 1080 } } };
}

describe('a card dropped on the timeline', () => {
  it.each([
    ['on the free drop track', ['v2', 'v1', 'a1'], [], 'v2', 'v2'],
    ['on the first free track above a busy one', ['v3', 'v2', 'v1', 'a1'], ['v2'], 'v2', 'v3'],
    ['on a new video track above when nothing above is free', ['v2', 'v1', 'a1'], ['v2'], 'v2', 'v3'],
  ])('goes %s', (_name, tracks, busy, dropOn, want) => {
    const made = insertLibrarySubtitle(project(tracks, busy), yellow!, { frame: 30, trackId: dropOn }, 0, NOW);
    expect(made.ok).toBe(true);
    if (!made.ok) return;
    const clip = made.project.clips.find((entry) => entry.id === made.clipId)!;
    expect({ track: clip.trackId, start: clip.timelineStartFrame, length: clip.sourceOutFrame, text: clip.text }).toEqual({
      track: want,
      start: 30,
      length: 90,
      text: '太扯了吧！',
    });
    // The entry went on whole, brought from its 4K design to the 1080p canvas.
    expect(clip.textStyle).toMatchObject({ color: '#ffd400', fontSize: 120 });
  });

  it.each([
    ['a locked track', project(['v2', 'v1', 'a1'], [], ['v2']), 'v2', DROP_ON_OPEN_TRACK],
    ['a sound track', project(['v2', 'v1', 'a1']), 'a1', DROP_ON_OPEN_TRACK],
    ['a full timeline', project(['v6', 'v5', 'v4', 'v3', 'v2', 'v1', 'a1'], ['v6', 'v5', 'v4', 'v3', 'v2', 'v1']), 'v1', NO_TRACK_ABOVE],
  ])('is refused on %s', (_name, document, dropOn, message) => {
    expect(insertLibrarySubtitle(document, yellow!, { frame: 10, trackId: dropOn }, 0, NOW)).toEqual({ ok: false, message });
  });

  it('is one undo step that selects the caption and moves the playhead to it', () => {
    const session = createEditorSession(project(['v2', 'v1', 'a1']), { now: () => NOW.getTime() });
    expect(handleInsertLibrarySubtitle(session, yellow!, { frame: 45, trackId: 'v2' })).toBe(true);
    const id = session.state.selectedClipId;
    expect(session.state.document.clips.find((clip) => clip.id === id)?.trackId).toBe('v2');
    expect(session.state.playheadFrame).toBe(45);
    expect(session.state.statusMessage).toBe('已加入字卡「太扯了吧！」（可 Ctrl+Z 復原）。');
    session.timeline.handleUndo();
    expect(session.state.document.clips).toHaveLength(0);
  });
});

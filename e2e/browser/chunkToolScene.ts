// The Text Studio chunk tool and scope badge over a card drawn by the text card renderer, for the browser test: a
// 1920 × 1080 canvas shown at half size, the card redrawn from the clip (or the preview the tool
// hands over while dragging), and Escape asked of the claims the tool makes, newest first.
import { createElement, useState, type ReactElement } from 'react';
import { createRoot } from 'react-dom/client';
import type { Clip } from '../../project/ui/model/clip.ts';
import { textStyleAt } from '../../pages/ui/clipState/clipStateAtFrame.ts';
import { textOverlayElement } from '../../pages/ui/textCards/textCardRenderer.ts';
import { toMarkup } from '../../pages/ui/textPaint/markup.ts';
import { ChunkScopeBadge, ChunkTool } from '../../titles/ui/textStudio/characters/index.ts';
import { StudioKeysContext, type StudioKeys, type StudioPanelProps } from '../../titles/ui/textStudio/studioPanel.ts';

const CANVAS = { width: 1920, height: 1080 };
const SCALE = 0.5;

export const updates: Clip[] = [];
export const dragging: boolean[] = [];
const claims: (() => boolean)[] = [];

const keys: StudioKeys = {
  claimEscape: (claim) => {
    claims.push(claim);
    return () => {
      const index = claims.indexOf(claim);
      if (index >= 0) claims.splice(index, 1);
    };
  },
  setDragging: (value) => void dragging.push(value),
};

/** What the studio does with Escape: the newest claim that answers true has used it. */
export function pressEscape(): boolean {
  return [...claims].reverse().some((claim) => claim());
}

function Stage({ start }: { readonly start: Clip }): ReactElement {
  const [clip, setClip] = useState(start);
  const [preview, setPreview] = useState<Clip | null>(null);
  const [scene, setScene] = useState<HTMLElement | null>(null);
  const shown = preview ?? clip;
  const card = textOverlayElement({
    canvasSize: CANVAS,
    clip: shown,
    fps: 30,
    playheadFrame: 0,
    previewScale: SCALE,
    style: textStyleAt(shown, 0),
    text: String(shown.text),
    transform: shown.transform,
    gpu: { profileBevel: false, extrusion: false },
  });
  const props = {
    clip,
    cardClip: clip,
    canvas: CANVAS,
    fps: 30,
    frame: 0,
    playing: false,
    batchClips: [],
    selectedRange: null,
    onSelectedRangeChange: () => {},
    onUpdateClip: (next: Clip) => {
      updates.push(next);
      setClip(next);
    },
    onUpdateClips: () => {},
    onLibraryChange: () => {},
    onPreviewClip: setPreview,
    onSelectSection: () => {},
    onSeek: () => {},
  } as unknown as StudioPanelProps;
  return createElement(
    StudioKeysContext.Provider,
    { value: keys },
    createElement(
      'div',
      { id: 'stage', style: { position: 'relative', width: CANVAS.width * SCALE, height: CANVAS.height * SCALE, background: '#202020', overflow: 'hidden' } },
      createElement('div', { ref: setScene, style: { position: 'absolute', inset: 0 }, dangerouslySetInnerHTML: { __html: toMarkup(card) } }),
      createElement(ChunkScopeBadge, { ...props, geometry: { scale: SCALE, sceneElement: scene, inlineEditing: false } }),
      createElement(ChunkTool, { ...props, geometry: { scale: SCALE, sceneElement: scene, inlineEditing: false } }),
    ),
  );
}

export function mountStage(clip: Clip): void {
  const host = document.createElement('div');
  document.body.append(host);
  createRoot(host).render(createElement(Stage, { start: clip }));
}

// The Text Studio timeline over a card, with the motion panel of one slot below it, for the browser
// test: edits are kept and drawn again, previews are shown while a block is dragged.
import { createElement, useState, type ReactElement } from 'react';
import { createRoot } from 'react-dom/client';
import type { Clip } from '../../project/ui/model/clip.ts';
import type { ProjectDocument } from '../../project/ui/model/document.ts';
import { EMPTY_TEXT_PRESET_LIBRARY, type TextPresetLibrary } from '../../pages/ui/textPresets/textPresets.ts';
import { SlotMotionPanel, type StudioMotionSlot } from '../../titles/ui/textStudio/motion/index.ts';
import type { StudioPanelProps } from '../../titles/ui/textStudio/studioPanel.ts';
import { StudioTimeline, type StudioPhase } from '../../titles/ui/textStudio/timeline/index.ts';

export const updates: Clip[] = [];
export const previews: (Clip | null)[] = [];
export const seeks: number[] = [];

function Studio({ start, slot: firstSlot }: { readonly start: Clip; readonly slot: StudioMotionSlot }): ReactElement {
  const [clip, setClip] = useState(start);
  const [preview, setPreview] = useState<Clip | null>(null);
  const [frame, setFrame] = useState(start.timelineStartFrame);
  const [slot, setSlot] = useState<StudioMotionSlot>(firstSlot);
  const [library, setLibrary] = useState<TextPresetLibrary>(EMPTY_TEXT_PRESET_LIBRARY);
  const update = (next: Clip) => {
    updates.push(next);
    setClip(next);
  };
  const panel: StudioPanelProps = {
    project: {} as ProjectDocument,
    clip: preview ?? clip,
    cardClip: clip,
    library,
    fps: 30,
    canvas: { width: 1920, height: 1080 },
    frame,
    playing: false,
    batchClips: [],
    selectedRange: null,
    onSelectedRangeChange: () => undefined,
    onUpdateClip: update,
    onUpdateClips: (clips) => clips.forEach(update),
    onLibraryChange: setLibrary,
    onPreviewClip: setPreview,
    onSelectSection: () => undefined,
    onSeek: setFrame,
  };
  return createElement(
    'div',
    { style: { display: 'grid', gridTemplateColumns: '1fr', gap: '12px', padding: '12px', background: 'var(--bg)' } },
    createElement('div', { style: { maxWidth: '420px' } }, createElement(SlotMotionPanel, { ...panel, slot })),
    createElement(StudioTimeline, {
      clip: preview ?? clip,
      fps: 30,
      frame,
      playing: false,
      onSeek: (next: number) => {
        seeks.push(next);
        setFrame(next);
      },
      onTogglePlay: () => undefined,
      onUpdateClip: update,
      onPreviewClip: (next: Clip | null) => {
        previews.push(next);
        setPreview(next);
      },
      onSelectTrack: (phase: StudioPhase) => {
        if (phase !== 'text') setSlot(phase);
      },
    }),
  );
}

export function mountStudio(clip: Clip, slot: StudioMotionSlot): void {
  const host = document.createElement('div');
  document.body.appendChild(host);
  createRoot(host).render(createElement(Studio, { start: clip, slot }));
}

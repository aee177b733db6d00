// What the Text Studio frame hands every panel of its options column and every stage overlay.
// The frame owns the studio state (playhead, selected section, preview clip, character range);
// panels read it from these props and report edits back as whole clips.
import { createContext } from 'react';
import type { Clip } from '../../../project/ui/model/clip.ts';
import type { ProjectDocument } from '../../../project/ui/model/document.ts';
import type { TextPresetLibrary } from '../../../pages/ui/textPresets/textPresets.ts';
import type { TextRange } from '../model/textRunEdits.ts';

export interface StudioCanvas {
  readonly width: number;
  readonly height: number;
}

export interface StudioPanelProps {
  readonly project: ProjectDocument;
  /** The clip the selected node edits: the card itself, or the layer clip view of a graphic layer. */
  readonly clip: Clip;
  /** The card: the clip the studio was opened for, with every edit so far. */
  readonly cardClip: Clip;
  readonly library: TextPresetLibrary;
  /** The project's frame rate (30 when it has none). */
  readonly fps: number;
  /** The project's format size in design units. */
  readonly canvas: StudioCanvas;
  /** The studio playhead, a timeline frame. */
  readonly frame: number;
  readonly playing: boolean;
  /** Every selected text clip when two or more are selected (batch mode), else empty. */
  readonly batchClips: readonly Clip[];
  /** The selected characters of the main text. */
  readonly selectedRange: TextRange | null;
  readonly onSelectedRangeChange: (range: TextRange | null) => void;
  /** One edited clip; for a layer view the frame writes the layer clip back into the card. */
  readonly onUpdateClip: (clip: Clip) => void;
  /** Several edited clips at once (batch applies), one undoable edit. */
  readonly onUpdateClips: (clips: readonly Clip[]) => void;
  readonly onLibraryChange: (library: TextPresetLibrary) => void;
  /** Shows a temporary clip on the stage and timeline instead of the real one; null ends it. */
  readonly onPreviewClip: (clip: Clip | null) => void;
  /** Selects a node of the structure tree by its section id. */
  readonly onSelectSection: (sectionId: string) => void;
  /** Moves the studio playhead (a timeline frame). */
  readonly onSeek: (frame: number) => void;
}

/** What a stage overlay (the chunk tool, sticker boxes) is told about the stage. */
export interface StudioStageGeometry {
  /** Screen pixels per canvas design unit. */
  readonly scale: number;
  /** The element the scene is drawn in, sized canvas × scale; overlays position inside it. */
  readonly sceneElement: HTMLElement | null;
  /** True while an inline text edit runs on the stage. */
  readonly inlineEditing: boolean;
}

/**
 * The studio's Escape key: overlays and panels claim it while they have something to cancel. The
 * frame asks the claims newest first; a claim answering true has used the key, and the studio stays
 * open. Without a claim that answers true, Escape leaves the studio.
 */
export interface StudioKeys {
  /** Adds a claim; the answer removes it again. */
  readonly claimEscape: (claim: () => boolean) => () => void;
  /** Tells the frame a preview drag runs (a transform box, a decoration handle); Escape then does nothing. */
  readonly setDragging: (dragging: boolean) => void;
}

export const StudioKeysContext = createContext<StudioKeys | null>(null);

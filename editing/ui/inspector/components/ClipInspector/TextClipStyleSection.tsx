// The clip inspector's text section: the text style inspector with all its sections over the shown
// text clip, or over every selected text clip in batch mode. Each change is one edit of the
// session; edits that leave the words alone merge per clip ("update-clip:<id>"), so a slider drag
// or an effect added and then adjusted undoes in one step.
import type { ReactElement } from 'react';
import { canvasSizeForStyleGuide } from '../../../../../project/ui/model/canvas.ts';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { isRecord } from '../../../../../project/ui/model/records.ts';
import { normalizeAdvancedText } from '../../../../../pages/ui/textPaint/advancedText.ts';
import { TextStyleInspector } from '../../../../../titles/ui/inspector/components/TextStyleInspector/TextStyleInspector.tsx';
import type { SelectedClipsTextChange } from '../../../../../titles/ui/inspector/hooks/useTextStyleEditing.ts';
import { mergeTextStyle } from '../../../../../titles/ui/inspector/model/textStyleEdits.ts';
import { keepsWords } from '../../../actions/titleTextActions.ts';
import { useOptionalActionDispatcher } from '../../../actions/dispatcher.tsx';
import { CAPTION_BEAT_SPLIT } from '../../../captionBeats/captionBeatActions.ts';
import type { EditorSession } from '../../../editor/editorSession.ts';

export interface TextClipStyleSectionProps {
  readonly session: EditorSession;
  readonly clip: Clip;
  /** The selected text clips (batch mode with two or more). */
  readonly textClipIds: readonly string[];
  readonly playheadFrame: number;
}

/** A batch change applied to one clip: its style keys merged, the advanced text replaced or cleared. */
export function applySelectedClipsTextChange(clip: Clip, change: SelectedClipsTextChange): Clip {
  let next = change.textStyle ? mergeTextStyle(clip, change.textStyle) : clip;
  if (change.advancedText !== undefined) {
    const value = change.advancedText === null ? undefined : normalizeAdvancedText(change.advancedText);
    const { advancedText: _old, ...rest } = next;
    next = (value === undefined ? rest : { ...rest, advancedText: value }) as Clip;
  }
  return next;
}

export function TextClipStyleSection({ session, clip, textClipIds, playheadFrame }: TextClipStyleSectionProps): ReactElement {
  const document = session.state.document;
  const dispatcher = useOptionalActionDispatcher();
  const fps = typeof document.fps === 'number' && document.fps > 0 ? document.fps : 30;
  const commitClips = (clips: readonly Clip[], coalesceKey?: string) =>
    session.timeline.commitTimelineClips(clips, session.state.selectedClipId, session.state.selectedClipIds, coalesceKey ? { coalesceKey } : {});

  const updateClip = (next: Clip) => {
    const current = session.state.document.clips.find((candidate) => candidate.id === next.id);
    if (!current || current === next) return;
    const sameWords = keepsWords(current, next);
    commitClips(
      session.state.document.clips.map((candidate) => (candidate === current ? next : candidate)),
      sameWords ? `update-clip:${next.id}` : undefined,
    );
  };

  const updateSelected = (ids: readonly string[], change: SelectedClipsTextChange) => {
    const wanted = new Set(ids);
    const keys = [...Object.keys(change.textStyle ?? {}), ...(change.advancedText !== undefined ? ['advancedText'] : [])];
    commitClips(
      session.state.document.clips.map((candidate) => (wanted.has(candidate.id) ? applySelectedClipsTextChange(candidate, change) : candidate)),
      `update-clips:${ids.join(',')}:${keys.join(',')}`,
    );
  };

  return (
    <details className="inspector-section text-style-section" open>
      <summary>文字樣式</summary>
      <TextStyleInspector
        clip={clip}
        canvasSize={canvasSizeForStyleGuide(document.styleGuide)}
        mediaFillAssets={document.assets}
        playheadFrame={playheadFrame}
        projectFps={fps}
        projectRootPath={isRecord(document) && typeof document.projectRootPath === 'string' ? document.projectRootPath : undefined}
        textPresetLibrary={document.softwareSettings?.textPresets}
        selectedTextClipIds={textClipIds}
        onUpdateClip={updateClip}
        onUpdateSelectedClipTextProperties={updateSelected}
        onNavigateToFrame={(frame) => session.transport.handleTimelinePlayheadChange(frame)}
        onPreviewCaptionBeatSplit={dispatcher ? (maxCharacters) => void dispatcher.dispatch(CAPTION_BEAT_SPLIT, { clipId: clip.id, maxCharacters }) : undefined}
      />
    </details>
  );
}

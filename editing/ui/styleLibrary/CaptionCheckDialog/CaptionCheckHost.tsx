// The caption check dialog in the editor: offers its open entry point to the actions and draws the
// dialog of the caption it was opened for, with the caption's group and the template apply as one
// undo step. Closes by itself when the caption is gone.
import { useState, type ReactNode } from 'react';
import { useOfferedUiServices } from '../../actions/dispatcher.tsx';
import type { EditorSession } from '../../editor/editorSession.ts';
import { captionGroupClipIds } from '../../../../pages/ui/styleLibrary/captionTemplates.ts';
import { handleApplyCaptionTemplate } from '../styleLibraryEditing.ts';
import { CaptionCheckDialog } from './CaptionCheckDialog.tsx';

export function useCaptionCheckDialog(session: EditorSession, readabilityPanel?: (clipId: string) => ReactNode): ReactNode {
  const [clipId, setClipId] = useState<string | null>(null);
  useOfferedUiServices({ openCaptionCheck: (id: string) => setClipId(id) });
  // The timeline panel draws again on every change of the session, and this with it.
  const document = session.state.document;
  const clip = clipId ? document.clips.find((entry) => entry.id === clipId) : undefined;
  if (!clip || typeof clip.text !== 'string') return null;
  const group = captionGroupClipIds(document, clip.id);
  const recommendationClips = group.length > 0 ? document.clips.filter((entry) => group.includes(entry.id)) : [clip];
  return (
    <CaptionCheckDialog
      key={clip.id}
      clip={clip}
      captionGroupClipIds={group}
      recommendationClips={recommendationClips}
      onApplyTemplate={(ids, template) => handleApplyCaptionTemplate(session, ids, template)}
      readabilityPanel={readabilityPanel?.(clip.id)}
      onClose={() => setClipId(null)}
    />
  );
}

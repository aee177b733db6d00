// The beat detection and video enhance dialogs in the editor: they offer their open entry points to
// the actions and draw the dialog of the clip they were opened for. Drawn by the timeline panel.
import { useState, type ReactNode } from 'react';
import { useOfferedUiServices } from '../../../editing/ui/actions/dispatcher.tsx';
import type { EditorSession } from '../../../editing/ui/editor/editorSession.ts';
import { importMediaPaths } from '../../../pages/ground/bridge/commands/projectCommands.ts';
import { mergeImportedAssets } from '../actions/projectActions.ts';
import { BeatDetectionDialog } from './BeatDetectionDialog.tsx';
import { acceptsBeatDetection, acceptsVideoEnhance } from './clipToolRules.ts';
import { VideoEnhanceDialog } from './VideoEnhanceDialog.tsx';

type Open = { readonly tool: 'beats' | 'enhance'; readonly clipId: string } | undefined;

export function useClipToolDialogs(session: EditorSession): ReactNode {
  const [open, setOpen] = useState<Open>();
  // The timeline panel draws again on every change of the session, and this with it.
  const project = session.state.document;
  const { context } = session.timeline;
  const opener = (tool: 'beats' | 'enhance') => (clipId?: string) => {
    const document = session.state.document;
    const id = clipId ?? session.state.selectedClipId;
    const clip = document.clips.find((entry) => entry.id === id);
    const accepts = tool === 'beats' ? acceptsBeatDetection : acceptsVideoEnhance;
    if (!clip || !accepts(document, clip)) {
      context.report('error', tool === 'beats' ? '先在時間軸選一段有聲音的片段，再做節拍偵測。' : '先在時間軸選一段影片或圖片片段，再做畫質增強。');
      return;
    }
    setOpen({ tool, clipId: clip.id });
  };
  useOfferedUiServices({ openBeatDetection: opener('beats'), openVideoEnhance: opener('enhance') });

  const clip = open ? project.clips.find((entry) => entry.id === open.clipId) : undefined;
  if (!open || !clip) return null;
  const close = () => setOpen(undefined);
  if (open.tool === 'beats') {
    return (
      <BeatDetectionDialog
        key={clip.id}
        project={project}
        clip={clip}
        onClose={close}
        onSetMarkers={(markers, message) => {
          session.timeline.commitProjectMarkers(markers);
          context.report('success', message);
        }}
      />
    );
  }
  return (
    <VideoEnhanceDialog
      key={clip.id}
      project={project}
      clip={clip}
      onClose={close}
      onImport={async (path) => {
        const answered = await importMediaPaths({ project: session.state.document, paths: [path], copyFiles: false });
        const { project: merged, added } = mergeImportedAssets(session.state.document, answered);
        if (added.length === 0) throw new Error('沒有匯入新的素材');
        context.replaceDocument(merged);
      }}
    />
  );
}

import type { ReactNode } from 'react';
import { MarkerIndexPanel } from '../../../editing/ui/editor/components/MarkerIndexPanel';
import type { EditorSession } from '../../../editing/ui/editor/editorSession';
import { useSessionRevision, useSessionValue } from '../../../editing/ui/editor/useEditorSession';
import type { TimelineFinderDrop } from '../../../editing/ui/timeline/panel/finderDrop';
import { SessionTimelinePanel } from '../../../editing/ui/timeline/panel/SessionTimelinePanel';
import type { Marker } from '../../../project/ui/model/markers';
import { TrimMonitorOverlay } from '../../../preview/ui/frames/TrimMonitorOverlay';
import { ExportPanelHost } from '../../../project/ui/export/ExportPanelHost';
import type { ExportPanelStore } from '../../../project/ui/export/state/exportPanelStore';
import { SessionPreviewMonitor } from '../../../preview/ui/monitor/SessionPreviewMonitor';
import { AudioStudioHost } from './AudioStudioHost';
import type { ActionArgs } from '../../../editing/ui/actions/types';
import { TextCardCacheNotice } from '../../../pages/ui/render/TextCardCacheNotice';
import { panelTitle, type PanelId } from '../workspace/panels';
import { TrackingInspector } from './TrackingInspector';
import type { WorkspaceApi } from '../workspace/useWorkspace';

// What a panel's content can draw on from the root.
export interface PanelContext {
  readonly workspace: WorkspaceApi;
  /**
   * The editor session the timeline and the other editing panels draw from and act on. A panel drawn
   * from it subscribes to it (`useSessionRevision`, `useSessionValue`): an edit draws again only the
   * panels that read what changed.
   */
  readonly editor: EditorSession;
  /** The export panel's choices and service state, which the export actions read. */
  readonly exportPanel?: ExportPanelStore;
  /** The media bin of the open project. */
  readonly renderMediaBin?: () => ReactNode;
  /** Opens the command palette (the timeline toolbar's palette button). */
  readonly openCommandPalette?: () => void;
  /** Where files dragged from the file manager land on the timeline. */
  readonly finderDrop?: TimelineFinderDrop;
  /** Runs an action of the one registry with the page's whole action context. */
  readonly runAction?: (id: string, args?: ActionArgs) => void;
}

export type PanelContent = (context: PanelContext) => ReactNode;

// A panel whose content has not been built yet: its title, nothing more.
export function PlaceholderPanel({ id, children }: { readonly id: PanelId; readonly children?: ReactNode }) {
  return (
    <section className="panel panel-placeholder" data-panel-id={id}>
      <h2 className="panel-title">{panelTitle(id)}</h2>
      {children}
    </section>
  );
}

function ProgramMonitorContent({ workspace, editor, runAction }: PanelContext) {
  const revision = useSessionRevision(editor);
  return (
    <SessionPreviewMonitor
      session={editor}
      revision={revision}
      runAction={runAction ?? (() => undefined)}
      layout={{
        options: workspace.presetOptions,
        activeId: workspace.activePresetId,
        onApply: workspace.applyPreset,
        onSave: workspace.savePreset,
        onDelete: workspace.deletePreset,
      }}
    >
      <TrimMonitorOverlay
        assets={editor.state.document.assets}
        fps={editor.state.document.fps}
        projectRoot={typeof editor.state.document.projectRootPath === 'string' ? editor.state.document.projectRootPath : undefined}
      />
      <TextCardCacheNotice document={editor.state.document} playheadFrame={editor.state.playheadFrame} onSave={() => runAction?.('project_save')} />
    </SessionPreviewMonitor>
  );
}

function TimelineContent({ editor, openCommandPalette, finderDrop }: PanelContext) {
  const revision = useSessionRevision(editor);
  return <SessionTimelinePanel session={editor} revision={revision} extra={{ onOpenCommandPalette: openCommandPalette, finderDrop }} />;
}

function MarkerIndexContent({ editor }: PanelContext) {
  const fps = useSessionValue(editor, (session) => session.state.document.fps);
  const markers = useSessionValue(editor, (session) => session.state.document.markers);
  const playheadFrame = useSessionValue(editor, (session) => session.state.playheadFrame);
  return (
    <MarkerIndexPanel
      fps={fps}
      markers={markers as readonly Marker[]}
      playheadFrame={playheadFrame}
      onJump={editor.transport.handleTimelinePlayheadChange}
      onPreviewDelete={editor.markers.handlePreviewMarkerDeletion}
    />
  );
}

// The content each panel shows today. Panels fill in as their features land.
export const PANEL_CONTENTS: Readonly<Record<PanelId, PanelContent>> = {
  'media-bin': ({ renderMediaBin }) => renderMediaBin?.() ?? <PlaceholderPanel id="media-bin" />,
  'program-monitor': (context) => <ProgramMonitorContent {...context} />,
  'plugin-panel': ({ editor, runAction }) => (
    <PlaceholderPanel id="plugin-panel">
      <AudioStudioHost editor={editor} runAction={runAction} />
    </PlaceholderPanel>
  ),
  'inspector-panel': ({ editor }) => (
    <PlaceholderPanel id="inspector-panel">
      <TrackingInspector session={editor} />
    </PlaceholderPanel>
  ),
  'text-style-panel': () => <PlaceholderPanel id="text-style-panel" />,
  'text-motion-panel': () => (
    <PlaceholderPanel id="text-motion-panel">
      <p className="panel-empty-hint">
        <span aria-hidden="true">↖</span> 選取時間軸的文字片段後，這裡會顯示文字動作。
      </p>
    </PlaceholderPanel>
  ),
  'timeline-panel': (context) => <TimelineContent {...context} />,
  'marker-index-panel': (context) => <MarkerIndexContent {...context} />,
  'side-workspace': () => <PlaceholderPanel id="side-workspace" />,
  'export-panel': ({ editor, exportPanel, runAction }) =>
    exportPanel ? <ExportPanelHost session={editor} store={exportPanel} runAction={runAction ?? (() => undefined)} /> : <PlaceholderPanel id="export-panel" />,
};

import type { ReactNode } from 'react';
import { LayoutPresetPicker } from '../workspace/LayoutPresetPicker';
import { panelTitle, type PanelId } from '../workspace/panels';
import type { WorkspaceApi } from '../workspace/useWorkspace';

// What a panel's content can draw on from the root.
export interface PanelContext {
  readonly workspace: WorkspaceApi;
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

// The content each panel shows today. Panels fill in as their features land.
export const PANEL_CONTENTS: Readonly<Record<PanelId, PanelContent>> = {
  'media-bin': () => <PlaceholderPanel id="media-bin" />,
  'program-monitor': ({ workspace }) => (
    <PlaceholderPanel id="program-monitor">
      <LayoutPresetPicker
        options={workspace.presetOptions}
        activeId={workspace.activePresetId}
        onApply={workspace.applyPreset}
        onSave={workspace.savePreset}
        onDelete={workspace.deletePreset}
      />
    </PlaceholderPanel>
  ),
  'plugin-panel': () => <PlaceholderPanel id="plugin-panel" />,
  'inspector-panel': () => <PlaceholderPanel id="inspector-panel" />,
  'text-style-panel': () => <PlaceholderPanel id="text-style-panel" />,
  'text-motion-panel': () => (
    <PlaceholderPanel id="text-motion-panel">
      <p className="panel-empty-hint">
        <span aria-hidden="true">↖</span> 選取時間軸的文字片段後，這裡會顯示文字動作。
      </p>
    </PlaceholderPanel>
  ),
  'timeline-panel': () => <PlaceholderPanel id="timeline-panel" />,
  'marker-index-panel': () => <PlaceholderPanel id="marker-index-panel" />,
  'side-workspace': () => <PlaceholderPanel id="side-workspace" />,
  'export-panel': () => <PlaceholderPanel id="export-panel" />,
};

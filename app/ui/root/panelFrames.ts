import type { PanelId } from '../workspace/panels';

// What the root's error boundary around each panel shows and reports, and what clears a failure.
export interface PanelFrame {
  readonly label: string;
  // The name a render failure is reported under; none for the plug-in panel.
  readonly reportName: string | null;
  readonly resetKey: (state: PanelResetState) => string;
}

export interface PanelResetState {
  readonly projectId: string;
  readonly assetCount: number;
  readonly clipCount: number;
  readonly monitorMode: string;
  readonly sourceAssetId: string | null;
  readonly playheadFrame: number;
  readonly focusClipId: string | null;
  readonly selectedClipId: string | null;
  readonly selectedIds: readonly string[];
  readonly markerIds: readonly string[];
  readonly renderJobCount: number;
}

const key = (...parts: readonly unknown[]) => parts.map((part) => String(part ?? '')).join('|');

export const PANEL_FRAMES: Readonly<Record<PanelId, PanelFrame>> = {
  'media-bin': { label: '素材庫', reportName: 'MediaBin', resetKey: (s) => key(s.projectId, s.assetCount) },
  'program-monitor': {
    label: '預覽',
    reportName: 'ProgramMonitor',
    resetKey: (s) => key(s.projectId, s.monitorMode, s.sourceAssetId, s.playheadFrame),
  },
  'plugin-panel': { label: '外掛', reportName: null, resetKey: (s) => key(s.projectId, s.focusClipId) },
  'inspector-panel': {
    label: 'Inspector',
    reportName: 'InspectorPanel',
    resetKey: (s) => key(s.projectId, s.selectedClipId, s.selectedIds.join(','), s.playheadFrame),
  },
  'text-style-panel': { label: '樣式庫', reportName: 'StyleLibraryPanel', resetKey: (s) => key(s.projectId, s.selectedClipId) },
  'text-motion-panel': {
    label: '文字動作',
    reportName: 'TextMotionPanel',
    resetKey: (s) => key(s.projectId, s.selectedClipId, s.playheadFrame),
  },
  'timeline-panel': {
    label: '時間軸',
    reportName: 'TimelinePanel',
    resetKey: (s) => key(s.projectId, s.clipCount, s.selectedIds.join(',')),
  },
  'marker-index-panel': {
    label: '標記索引',
    reportName: 'TimelineMarkerIndexPanel',
    resetKey: (s) => key(s.projectId, s.markerIds.join(',')),
  },
  'side-workspace': {
    label: 'API',
    reportName: 'SideWorkspace',
    resetKey: (s) => key(s.projectId, s.selectedClipId, s.renderJobCount),
  },
  'export-panel': {
    label: '輸出',
    reportName: 'ExportPanel',
    resetKey: (s) => key(s.projectId, s.selectedClipId, s.renderJobCount),
  },
};
